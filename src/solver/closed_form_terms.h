// Local terms of the moment-method matrix: the impedance of the material a cell's current flows
// in (a resistive conductor, with or without skin effect, or a dielectric brick that differs from
// its layer), integrated against the piecewise-sinusoidal rooftops (wavenumber K0Asymp) and
// subtracted from the self entries and from the entries of rooftops that share a half cell on the
// same sub-level. Vertical cells get a self term only. Keeps no state, reports nothing.
#pragma once

#include "numerics/complex_matrix.h"
#include "solver/cell_materials.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// First column a fill visits in row n: n for a symmetric matrix (upper triangle only), 0 when
// the main structure carries active bricks (activeTerms) and the whole row is written.
int RowLoopStart(int n, bool activeTerms);

// One material set of a cell record.
struct TMaterialSet {
  double resistivity = 0;    // [ohm m]
  double scalingResFact = 1; // resistivity is divided by it (thin conductors)
  bool ForceSkinEffect = false;
  bool MDielectric = false;
  double epsr = 0, tand = 0;
  int mDLayer = 0; // layer of the cell: its thickness and permeability set the skin depth
};

// Impedance per unit length and area of a material set on a cell of conductor level `level`
// (whose layer's permittivity the dielectric contrast is taken against) at the frequency of fs.
// [ohm m]
Complesso MaterialImpedance(const TMaterialSet& set, int level, const TFrequencyState& fs);

// Subtracts the closed-form terms at the frequency of fs from Z (rows and columns by the
// structure's numbering) over its `levels` conductor levels, with the layers' thicknesses and
// sub-sections of fs; activeTerms as for RowLoopStart. The cells' material values are
// those of `materials` (the frequency's evaluated expressions) when given, else the records' own.
// The rooftops that share a half cell are found by coordinate buckets (`buckets`, the default,
// linear in the cells) or by the reference scan over every pair of a row; both find the same pairs
// and leave the same bits in Z.
void AddClosedFormTerms(PComplexMatrix Z, const TStructureCells& cells, const TUnknownNumbering& numbering,
                        int levels, const TFrequencyState& fs, double k0Asymp, bool activeTerms,
                        const TCellMaterials* materials = nullptr, bool buckets = true);

} // namespace quelmar
