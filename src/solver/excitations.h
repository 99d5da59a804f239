// Port excitations and port currents of a meshed structure (the main structure or a side's
// de-embedding standard): which unknowns a port's cells drive, with which weight, on every
// vertical sub-section of the port's level. Weights are real and positive (they carry the
// sub-section height in metres and the cell's shape factor); the right-hand side of a port is
// minus its weights, halved once per magnetic lateral wall that is not a symmetry plane (the
// mirror image carries the other half of the source). The layers' thicknesses and the side walls
// are those of the frequency state the structure is solved at. Cells whose list position or
// unknown falls outside the structure are passed over, never indexed.
#pragma once

#include <functional>

#include "layout/port.h"
#include "layout/state.h"
#include "numerics/complex_matrix.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// Height [m] of sub-section j (0 .. N - 1) of layer `layer` with h = fs.hLayer, N = fs.nfyLayer,
// F = fs.nfFactorLayer: h F for the outermost sub-sections (and a layer with one), h (1 - 2F) / (N - 2)
// in between.
double SubsectionHeight(int layer, int j, const TFrequencyState& fs);

// Calls visit(unknown, weight) for every cell of `port` and every sub-level of its level. For a
// non-via port, edgeLists picks the half-rooftop lists (edge ports) or the rooftop lists
// (internal ports); a via port takes the vertical cells of `cells` (only the main structure has
// via ports) and has no sub-level loop. Unknowns outside 0 .. n - 1 are not visited.
void ForEachPortUnknown(const TEdgePort& port, bool edgeLists, int n, const TUnknownNumbering& numbering,
                        const TStructureCells& cells, const TFrequencyState& fs,
                        const std::function<void(int unknown, double weight)>& visit);

// b := 0, then b[unknown] := -weight for every cell of port i (lists by the port's kind), with
// the magnetic-wall halving. A port index outside the list leaves b zero.
void PortExcitation(int i, PComplexArray b, int n, const TUnknownNumbering& numbering, const TPortList& ports,
                    const TStructureCells& cells, const TFrequencyState& fs);

// b := 0, then the entries PortExcitation would write for every edge port of the list (other
// kinds are passed over).
void StandardExcitation(PComplexArray b, int n, const TUnknownNumbering& numbering, const TPortList& ports,
                        const TStructureCells& cells, const TFrequencyState& fs);

// StandardExcitation with the entries of ports pairStart and pairStart + 1 doubled: the two ends
// of one line of the standard driven twice as hard as the others.
void StandardPairExcitation(PComplexArray b, int n, const TUnknownNumbering& numbering,
                            const TPortList& ports, const TStructureCells& cells, const TFrequencyState& fs,
                            int pairStart);

// c := sum over the cells of port j of x[unknown] * weight (no halving). edgeLists as in
// ForEachPortUnknown. A port index outside the list gives 0.
void PortCurrent(int j, PComplexArray x, Complesso& c, int n, const TUnknownNumbering& numbering,
                 const TPortList& ports, bool edgeLists, const TStructureCells& cells,
                 const TFrequencyState& fs);

} // namespace quelmar
