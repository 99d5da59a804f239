// The long-lived windows: created once at start-up in a fixed order (each creation may use the
// windows made before it, the editor needs most of them), never freed before the program ends.
// A window that is not built yet is an empty slot: it is skipped and stays absent, so the
// commands that would open it stay disabled.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelmar {

// The window classes in creation order; the first is the main window.
const std::vector<std::string>& LongLivedWindowOrder();
// Position (1-based) after which the main window's visibility is set.
inline constexpr int MainWindowVisibilityAfter = 12;

class LongLivedWindows {
public:
  LongLivedWindows();
  // Installs the creation of one window class; false for a name outside the order.
  bool Install(const std::string& className, std::function<void()> create);
  bool Installed(const std::string& className) const;
  // Runs the installed creations in order, `afterMainGroup` after position 12. Each runs once;
  // a second call creates nothing.
  void CreateAll(const std::function<void()>& afterMainGroup);
  bool Created(const std::string& className) const;

private:
  int IndexOf(const std::string& className) const;
  std::vector<std::function<void()>> create_;
  std::vector<std::string> log_;
  bool done_ = false;
};

} // namespace quelmar
