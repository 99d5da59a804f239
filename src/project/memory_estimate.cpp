/*
 * Works out how much memory the solver matrix for the current layout needs and shows it to the
 * user. The information command asks for the byte count, which meshes the layout and counts its
 * unknowns, then passes both numbers to the message text. Asking for the figure therefore
 * re-meshes the shared layout state.
 */
#include "project/memory_estimate.h"

#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::uint64_t MatrixMemoryBytes(std::uint64_t unknowns, bool asymptotic) {
  // One complex double per entry; the asymptotic estimator adds its two symmetric tail matrices,
  // held as upper triangles of N (N + 1) / 2 entries each.
  const std::uint64_t bytes = unknowns * unknowns * 16u;
  // For 1000 unknowns this gives 16,000,000 bytes, or 32,016,000 with the tail matrices.
  return asymptotic ? bytes + unknowns * (unknowns + 1u) * 16u : bytes;
}

std::uint64_t GetMemoryNeeded(int& unknowns) {
  MeshLayout();
  NfyType offX{}, offY{}, offZ{};
  unknowns = CountUnknowns(VDimx, VDimY, VDimz, offX, offY, offZ,
                           LevelTablesOf(LayerStack, NumConductorLevels, Mode25D));
  // A negative count is taken as zero, since the cast would otherwise turn it into a huge unsigned
  // number.
  return MatrixMemoryBytes(static_cast<std::uint64_t>(unknowns < 0 ? 0 : unknowns), AsymptoticOn);
}

std::uint64_t GetMemoryNeeded() {
  int unknowns = 0;
  return GetMemoryNeeded(unknowns);
}

std::string MemoryInformationText(int unknowns, std::uint64_t bytes) {
  const std::string n = std::to_string(unknowns);
  return "This computation requires a " + n + "x" + n + " matrix (" + std::to_string(bytes) +
         " bytes minimum)";
}

void Informationsaboutcomputation1Click() {
  int unknowns = 0;
  const std::uint64_t bytes = GetMemoryNeeded(unknowns);
  MessageDlg(MemoryInformationText(unknowns, bytes), mtInformation, {mbOK}, 0);
}

} // namespace quelmar
