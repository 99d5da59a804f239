// The editor's commands that bring result windows to the front: all x-y and Smith charts, all
// current and field views, the animation window, the about box. They create nothing: the
// windows belong to the data browser or are long-lived, and each owner installs how its
// windows are listed and raised. A command whose windows are not there is not available.
#pragma once

#include <functional>
#include <vector>

namespace quelmar {

// Shows one window and brings it to the front; restoreNormal also leaves a minimised or
// maximised state for the normal one.
using TRaiseWindow = std::function<void(bool restoreNormal)>;
using TWindowList = std::function<std::vector<TRaiseWindow>()>;

struct TResultWindows {
  // The data browser's lists, in their order.
  TWindowList RectPlotList, SmithPlotList;
  TWindowList CurrentPlotList, ContourPlotList, CurrentRenderedPlotList;
  TRaiseWindow AnimForm;
  // The results the animation was made from are gone: its frames count as not saved and its
  // window hides until the next animation.
  std::function<void()> AnimationInvalidated;
  // Another project takes the place of the one the animation was made of: its frames go, so
  // that no save offers them under the new project's name.
  std::function<void()> AnimationDiscarded;
  // The editor's "&Animation window" entry and animation tool button: on once an animation has
  // been prepared, off when the graph it was made from is deleted.
  std::function<void(bool on)> AnimationCommandsEnabled;
  std::function<void()> AboutBox; // modal
};
extern TResultWindows ResultWindows;

// "&Graph" and the tool button "Network parameters (All Available Graphs)".
bool Graph1Available();
void Graph1Click();
// "3&D Graph" and the tool button "Show 3D plot of currents (All Available Graphs)".
bool ToolBCurrentsAvailable();
void ToolBCurrentsClick();
// "&Animation window" restores the normal state; the tool button "Show Animation Window" does not.
bool AnimationAvailable();
void Animationwindow1Click();
void ToolBAnimClick();
// After an animation over frequency: the first x-y chart, which marks each frame's frequency,
// comes to the front (nothing when there is none).
void RaiseFirstRectPlot();
// New, Open, results loaded from file, mesh options changed: the frames are stale and the
// commands that show them go off.
void InvalidateAnimation();
// New and every open: the frames of the project that is replaced go, with the commands that
// show them.
void DiscardAnimation();
// An animation was prepared: "&Animation window" and its tool button are offered again.
void AnimationPrepared();
bool AboutAvailable();
void About2Click();

} // namespace quelmar
