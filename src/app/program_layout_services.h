// The program's layout services: the editor's (over the solver's evaluation and clearing), the
// optimiser's port list and the charts' replot, each handed to the subsystem that owns it.
// InstallCoreWiring installs it as the program's; the desktop program adds help and the
// results-freshness marks on top.
#pragma once

#include "editor/editor_services.h"

namespace quelmar {

class TProgramLayoutServices : public TEditorLayoutServices {
public:
  void PortsChanged(int portCount) override;
  void PlotData(bool anyway) override;
  void AddRunInputs(TRunInputsSum& sum) override;
};

} // namespace quelmar
