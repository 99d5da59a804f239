/*
 * Holds the makers of the long-lived windows until CreateWindows runs them, then tracks each
 * result by class name and in creation order through QPointers, which clear when Qt deletes a
 * widget.
 */
#include "frame/ui/window_frame.h"

#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"

namespace quelmar {

WindowFrame::~WindowFrame() {
  // The main window comes first: deleting it deletes its children, whose pointers then clear.
  for (QPointer<QWidget>& window : creationOrder_)
    if (window && window->parentWidget() == nullptr) delete window.data();
}

bool WindowFrame::InstallWindow(const std::string& className, std::function<QWidget*()> create) {
  return windows_.Install(className, [this, className, create = std::move(create)] {
    // Recorded only once create() returns, so a maker looking up its own class name gets null.
    QWidget* window = create();
    made_[className] = window;
    creationOrder_.emplace_back(window);
  });
}

void WindowFrame::CreateWindows(const std::function<void()>& afterMainGroup) {
  windows_.CreateAll(afterMainGroup);
}

QWidget* WindowFrame::Window(const std::string& className) const {
  const auto it = made_.find(className);
  return it == made_.end() ? nullptr : it->second.data();
}

// Relies on the main window's class standing first in the creation order; null until it is made.
MainWindow* WindowFrame::Main() const {
  return WindowAs<MainWindow>(LongLivedWindowOrder().front());
}

void WindowFrame::InstallWindowCommand(const std::string& entryName, QWidget* window,
                                       std::function<void()> run) {
  // The command may outlive the window, where a raw pointer would dangle.
  QPointer<QWidget> alive(window);
  FmMainWindow.InstallCommand(entryName, {std::move(run), [alive] { return !alive.isNull(); }});
}

} // namespace quelmar
