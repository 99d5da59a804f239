// Dense complex vectors and matrices shared by the solver, the network-parameter code and the
// charts. A vector is a heap block of n Complesso; the holder keeps n. A matrix of n rows and
// m columns is one contiguous row-major block of n*m elements plus a block of n row pointers
// into it: rows are exchanged by exchanging pointers, and BLAS paths read the contiguous block
// (ComplexMatrixBase) when the rows stand in memory order. Dimensions are not stored.
// Failures come back as an error byte (0 success, 1 dimension below 1, 2 singular,
// 3 product dimensions differ); allocation failure throws std::bad_alloc.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "numerics/complex.h"

namespace quelmar {

using PComplexArray = Complesso*;
using PComplexMatrix = Complesso**;

// Texts of error bytes 1 and 2 (index 0 unused; code 3 has no text).
extern const std::array<std::string, 3> MatrixErrorTexts;

void AllocComplexVector(PComplexArray& V, int n);
void FreeComplexVector(PComplexArray& V, int n);
void AllocComplexMatrix(PComplexMatrix& M, int n, int m);
void FreeComplexMatrix(PComplexMatrix& M, int n, int m);
// Start of the contiguous n*m element block behind a matrix from AllocComplexMatrix.
Complesso* ComplexMatrixBase(PComplexMatrix M);

void CopyComplexMatrix(PComplexMatrix Src, PComplexMatrix Dst, int n);
void CopyComplexVector(PComplexArray Src, PComplexArray Dst, int n);
void ZeroComplexMatrix(PComplexMatrix M, int n, int m);
void ZeroComplexVector(PComplexArray V, int n);

void ComplexLinearSolve(int n, PComplexMatrix A, PComplexArray b, PComplexArray x, std::uint8_t& err);
void ComplexMatrixInverse(int n, PComplexMatrix A, PComplexMatrix Inv, std::uint8_t& err);
void ComplexMatrixProduct(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int rowsA, int colsA,
                          int rowsB, int colsB, std::uint8_t& err);
void ComplexMatrixSum(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int n, int m);
void ComplexMatrixDifference(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int n, int m);
void TransposeComplexMatrix(PComplexMatrix A, PComplexMatrix B, int p, int q);

}  // namespace quelmar
