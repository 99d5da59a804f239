/*
 * Moves the solver's sweep and mode state into the substrate window, then acts on the result once
 * the window closes. AnalysisData1Click runs FillAnalysisSettings first and puts the project's
 * modified flag back before the window is shown. After closing, that flag decides whether the
 * follow-up steps run.
 */
#include "project/analysis_settings.h"

#include <algorithm>

#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/substrate_window.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

void FillAnalysisSettings() {
  TDataForm& d = DataForm;
  d.PageControl1 = TDataForm::TabOption;
  d.ShowSweep();
  if (EmbeddedMode) {
    // The automation host sets the frequencies: they are shown, and the list cannot be left.
    d.CbUseFreqListVisible = false;
    // Emptied first, so reopening the window does not append the frequencies twice.
    d.ListofFreq.clear();
    for (double f : UserFrequencyList)
      d.ListofFreq.push_back(FloatToStr(f));
    d.GRFreqListVisible = true;
  }
  d.RefreshStep();
  if (SuggestedModesX > 0) {
    // The floor affects only the text: 9 shows as 16, while 40 stays 40.
    d.LbSnmax = "x: " + IntToStr(std::max(SuggestedModesX, 16));
    d.LbSmmax = "z: " + IntToStr(std::max(SuggestedModesZ, 16));
    d.BapplyEnabled = true;
    if (SuggestedModesX > 400 || SuggestedModesZ > 400) {
      Beep();
      LogAdd("WARNING: the suggested value for the number of modes is high; ");
      LogAdd("--- check the mesh options and the position of your conductors! ");
    }
  } else {
    d.BapplyEnabled = false;
    d.LbSnmax = d.LbSmmax = NoSuggestionText;
  }
  d.DrawDielectricStack();
}

void AnalysisData1Click() {
  const bool wasModified = ProjectModified();
  // Must precede the fill, which may log the high mode count warning.
  FmEvents.ClearWindow1Click();
  FillAnalysisSettings();
  // Filling the fields is no edit of the project.
  if (wasModified)
    MarkProjectModified();
  else
    ClearProjectModified();
  if (DataFormServices.ShowModal) DataFormServices.ShowModal();
  // Also true when the project was already modified before the window opened.
  if (ProjectModified()) {
    FileVersion = 15;
    if (DataFormServices.PushListeOggetti) DataFormServices.PushListeOggetti();
    std::int32_t nx = 0, nz = 0;
    // Text that is not a number skips the warning; otherwise one count below its suggestion is
    // enough, such as 5 against 8.
    if (DataForm.CbApprox() && TryStrToInt(DataForm.Labsuggnapp, nx) &&
        TryStrToInt(DataForm.Labsuggmapp, nz) && (NMaxApp < nx || MMaxApp < nz))
      LogAdd("Warning: the Asymptotic estimator may need more modes than presently selected");
  }
  RedrawLayout(true);
  const std::string remark = CheckSubstrateRemarks();
  if (!remark.empty()) LogAddOnce(remark);
}

} // namespace quelmar
