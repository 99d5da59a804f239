// How the windows of every subsystem join the desktop program. Each `quelmar_<sub>_ui` library
// exports one function
//
//     void Install<Sub>Windows(WindowFrame& frame);
//
// that the desktop program calls before any window exists (InstallAppWindows first, then the
// list app/main.cpp hands it). It installs, and only installs:
//   - the creation of each of its long-lived windows under the window's class name:
//         frame.InstallWindow("TFmEvents", [&frame] { auto* w = new EventsWindow(); ...; return w; });
//     The frame makes them once, in the program's fixed creation order (LongLivedWindowOrder),
//     so a creation may use every window made before it: frame.Main() (parent, MDI area),
//     frame.Window("TFmPreferences"). Each window is parented to the main window, directly or
//     through the MDI area; the frame deletes the main window, and with it all the others.
//   - the frame commands its windows serve, from inside the window's creation:
//         frame.InstallWindowCommand("Messages1", w, [w] { w->ShowInFrame(); });
//     named by the menu entry (FmMainWindow's commands; the entry itself is a line of the main
//     window's menu table). An entry whose window is not built, or not made yet, has no
//     command and stays disabled.
// Commands that need no window (open, save, computation) are the core wiring's, installed on
// FmMainWindow directly. Dependencies run one way: a subsystem's ui library links
// quelmar_frame_ui (this frame, ModelBinding, the slot guard); the `quelmar` executable links every
// ui library and lists its installer; quelmar_frame_ui never names another subsystem's windows.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/long_lived_windows.h"

namespace quelmar {

class MainWindow;

class WindowFrame {
public:
  WindowFrame() = default;
  WindowFrame(const WindowFrame&) = delete;
  WindowFrame& operator=(const WindowFrame&) = delete;
  // Deletes the main window (which owns the others) and any window left without a parent.
  ~WindowFrame();

  // Installs how a long-lived window is made; false for a class outside the creation order.
  bool InstallWindow(const std::string& className, std::function<QWidget*()> create);
  // Makes the installed windows in order; `afterMainGroup` runs where the main window's
  // visibility is set. A second call makes nothing.
  void CreateWindows(const std::function<void()>& afterMainGroup = {});

  // A window made by the frame, null when it is not built, not made yet or already deleted.
  QWidget* Window(const std::string& className) const;
  template <class W> W* WindowAs(const std::string& className) const {
    return dynamic_cast<W*>(Window(className));
  }
  MainWindow* Main() const;

  // A frame command served by `window`: enabled while the window exists.
  void InstallWindowCommand(const std::string& entryName, QWidget* window, std::function<void()> run);

private:
  LongLivedWindows windows_;
  std::map<std::string, QPointer<QWidget>> made_;
  std::vector<QPointer<QWidget>> creationOrder_;
};

// One subsystem's window installation.
using WindowInstaller = void (*)(WindowFrame&);

} // namespace quelmar
