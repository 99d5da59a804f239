// What the program adds to the script engine: the complex-number type with its 22 routines, the
// constants, types and routines of the program's interface, the Application object and the
// nodialogs flag, and the routines bound to the editor, the data browser, the optimizer and the
// network-data store. Every script window and the command-line runner configure their engine
// with it. Host failures are raised into the script as exceptions. Matrices cross as the
// script's TSCOMPLEXMATRIX (1001 x 1001, element [i][j] = row i, column j, 0-based).
#pragma once

#include <string>

#include "numerics/complex_matrix.h"

namespace quelmar {

class ScriptEngine;
class ScriptValue;

inline constexpr int MaxStaticSize = 1000; // the script constant MAXSTATICSIZE: arrays are 0..1000
inline constexpr int ScriptMatrixSize = MaxStaticSize + 1;

// Registers everything above on the engine (before its first Compile).
void RegisterProgramInterface(ScriptEngine& engine);

// The top-left n x n block of the script matrix `target` takes M (n x n); the rest is left as
// it is. False, with nothing copied, when n is not within 1..1001.
bool CopyScriptMatrix(PComplexMatrix M, int n, ScriptValue target);
// The reverse: the top-left n x n block of `source` into M (n x n).
bool CopyFromScriptMatrix(ScriptValue source, int n, PComplexMatrix M);

// The text SetVariableToValue writes: fixed notation with 12 decimals when that text keeps the
// value, else the shortest text that reads back to it ("1.5e-13").
std::string ScriptVariableText(double value);

} // namespace quelmar
