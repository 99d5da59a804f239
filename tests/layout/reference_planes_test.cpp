// The de-embedding reference planes as the mesh takes them: kept, and placing their lines, only
// while de-embedding is on.
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "mesh_digest.h"
#include "mesh_structures.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

using namespace mesh_structures;

// Lines wall to wall with edge ports on both ends: along x (left, right) and along z (top,
// bottom), 0.3 mm cells.
void LineAlongX() {
  TMyShape& s = Rect(0, 4, 10, 2, 3, 0.3);
  s.PortL = NewPort();
  s.PortR = NewPort();
}
void LineAlongZ() {
  TMyShape& s = Rect(4, 0, 2, 10, 3, 0.3);
  s.PortT = NewPort();
  s.PortB = NewPort();
}

} // namespace

using ReferencePlanesTest = LayoutTest;

// A plane on each side in turn, 2.1 mm from its wall (between two cell lines): with de-embedding
// off, meshing clears it and the mesh is the one without it.
TEST_F(ReferencePlanesTest, PlanesPlaceMeshLinesOnlyWhileDeembeddingIsOn) {
  const struct {
    const char* side;
    void (*build)();
    std::array<double, 4> planes; // [m] left, right, top, bottom
  } cases[] = {{"left", LineAlongX, {2.1 * mm, 0, 0, 0}},
               {"right", LineAlongX, {0, 2.1 * mm, 0, 0}},
               {"top", LineAlongZ, {0, 0, 2.1 * mm, 0}},
               {"bottom", LineAlongZ, {0, 0, 0, 2.1 * mm}}};
  for (const auto& c : cases)
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(c.side) + (on ? ", de-embedding on" : ", de-embedding off"));
      const auto meshed = [&](const std::array<double, 4>& planes) {
        TearDown();
        SetUp();
        c.build();
        EditSolverOptions([&](TSolverOptions& o) { o.DeembedOn = on; });
        DeEmbDistance = planes;
        MeshLayout();
        return mesh_digest::Of(ProjectMesh, ListaPorte);
      };
      const std::uint64_t without = meshed({});
      const std::uint64_t with = meshed(c.planes);
      EXPECT_EQ(DeEmbDistance, on ? c.planes : (std::array<double, 4>{}));
      EXPECT_EQ(with != without, on);
    }
}

} // namespace quelmar
