#include "solver/section_written_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/port.h"
#include "layout/state.h"
#include "platform/pascal_text.h"
#include "solver/settings_section.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Every key the list names starts a line of each section the writer writes, in the list's order,
// whatever the project's options, layers and ports: a file lacking the last of them was cut short,
// never written so.
TEST(SectionWrittenKeys, EverySectionHoldsThemInTheirOrder) {
  struct Case {
    const char* name;
    int nSubs;
    std::size_t ports;
    bool optionsOn; // de-embedding, asymptotic approximation, grid, 2.5D, sense layer
  };
  for (const Case& c :
       {Case{"options off, no port", 5, 0, false}, Case{"options on, three ports", 7, 3, true}}) {
    SCOPED_TRACE(c.name);
    InitSolverUnit();
    InitSolverDefaults();
    ResetLayoutState();
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = c.nSubs; });
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = so.AsymptoticOn = c.optionsOn; });
    FitInGrid = Mode25D = SenseLayerOn = c.optionsOn;
    for (std::size_t p = 0; p < c.ports; ++p)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
    PascalTextWriter out;
    WriteSolverSection(out, SolverSectionData{});
    const std::string text = "\r\n" + out.Take();
    std::size_t at = 0;
    for (const std::string& key : AlwaysWrittenSectionKeys(c.nSubs, c.ports)) {
      const std::size_t found = text.find("\r\n" + key, at);
      ASSERT_NE(found, std::string::npos) << key;
      at = found + 2;
    }
    ListaPorte.clear();
  }
  ResetLayoutState();
  InitSolverDefaults();
}

} // namespace
} // namespace quelmar
