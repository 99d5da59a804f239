/*
 * Carries out the window commands by calling the functions stored in the shared ResultWindows. Any
 * of them may be unset, so each is tested before its call, and a command with nothing installed
 * does nothing.
 */
#include "project/result_window_commands.h"

#include <initializer_list>

namespace quelmar {

TResultWindows ResultWindows;

namespace {

// Tests only whether a list function is installed and does not call it, so an installed one that
// returns no windows still counts. Pointers are passed because an initializer list would otherwise
// copy each function.
bool AnyList(std::initializer_list<const TWindowList*> lists) {
  for (const TWindowList* list : lists)
    if (*list) return true;
  return false;
}

// Every window of the lists in order, so the last one raised ends on top.
void RaiseAll(std::initializer_list<const TWindowList*> lists) {
  for (const TWindowList* list : lists)
    if (*list)
      for (const TRaiseWindow& raise : (*list)())
        if (raise) raise(true);
}

} // namespace

bool Graph1Available() {
  return AnyList({&ResultWindows.RectPlotList, &ResultWindows.SmithPlotList});
}
void Graph1Click() {
  RaiseAll({&ResultWindows.RectPlotList, &ResultWindows.SmithPlotList});
}

void RaiseFirstRectPlot() {
  if (!ResultWindows.RectPlotList) return;
  // Held in a local because each call returns a new vector; the test and the raise below must see
  // the same one.
  const std::vector<TRaiseWindow> charts = ResultWindows.RectPlotList();
  if (!charts.empty() && charts.front()) charts.front()(false);
}

bool ToolBCurrentsAvailable() {
  return AnyList({&ResultWindows.CurrentPlotList, &ResultWindows.ContourPlotList,
                  &ResultWindows.CurrentRenderedPlotList});
}
void ToolBCurrentsClick() {
  RaiseAll({&ResultWindows.CurrentPlotList, &ResultWindows.ContourPlotList,
            &ResultWindows.CurrentRenderedPlotList});
}

bool AnimationAvailable() {
  return static_cast<bool>(ResultWindows.AnimForm);
}
void Animationwindow1Click() {
  if (ResultWindows.AnimForm) ResultWindows.AnimForm(true);
}
void InvalidateAnimation() {
  if (ResultWindows.AnimationInvalidated) ResultWindows.AnimationInvalidated();
  if (ResultWindows.AnimationCommandsEnabled) ResultWindows.AnimationCommandsEnabled(false);
}
void DiscardAnimation() {
  // Runs before the invalidation, so the frames are dropped first and the commands that show them
  // are switched off last.
  if (ResultWindows.AnimationDiscarded) ResultWindows.AnimationDiscarded();
  InvalidateAnimation();
}
void AnimationPrepared() {
  if (ResultWindows.AnimationCommandsEnabled) ResultWindows.AnimationCommandsEnabled(true);
}
void ToolBAnimClick() {
  if (ResultWindows.AnimForm) ResultWindows.AnimForm(false);
}

bool AboutAvailable() {
  return static_cast<bool>(ResultWindows.AboutBox);
}
void About2Click() {
  if (ResultWindows.AboutBox) ResultWindows.AboutBox();
}

} // namespace quelmar
