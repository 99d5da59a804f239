#include "frame/main_window_model.h"

#include <algorithm>
#include <fstream>

#include "frame/main_window_title.h"
#include "frame/progress_form.h"
#include "layout/state.h"
#include "platform/config.h"
#include "platform/files.h"

namespace quelmar {

std::string HelpFolder;
std::string ApplicationHelpFile;
TFmMainWindow FmMainWindow;

std::string MainWindowTitle(const std::string& applicationTitle, const std::string& projectFileName,
                            bool resultsOutOfDate) {
  const char* const dash = " \u2014 ";
  const std::size_t first = applicationTitle.find_first_not_of(' ');
  const std::size_t last = applicationTitle.find_last_not_of(' ');
  std::string status = first == std::string::npos ? std::string(ApplicationTitle)
                                                  : applicationTitle.substr(first, last - first + 1);
  if (resultsOutOfDate) status += ResultsOutOfDateMark;
  const std::string name = ExtractFileName(projectFileName);
  if (name.empty() || status.find(name) != std::string::npos) return MainWindowCaption + (dash + status);
  return MainWindowCaption + (dash + name) + dash + status;
}

std::string ReadHelpFolder() {
  if (auto path = FindReadOnlyConfigFile("HELPPATH.CFG")) {
    // A regular file of a few lines only: a pipe or a device in its place is not read.
    std::string bytes;
    if (ReadFileBytes(*path, bytes, 1 << 16) == 0) {
      std::string line = bytes.substr(0, bytes.find('\n'));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) return line;
    }
  }
  return ExecutableFolder();
}

DefaultArrangementGeometry DefaultArrangement(int W, int H) {
  DefaultArrangementGeometry g;
  g.View3D.Width = W / 4;
  g.View3D.Height = H / 3;
  g.View3D.Left = W - g.View3D.Width - 15;
  g.View3D.Top = 0;
  g.DataBrowser.Width = W / 4;
  g.DataBrowser.Height = (2 * H) / 3 - 70;
  g.DataBrowser.Left = W - g.DataBrowser.Width - 15;
  g.DataBrowser.Top = H / 3;
  g.Editor.Width = (3 * W) / 4 - 15;
  g.Editor.Height = H - 70;
  g.Editor.Left = 0;
  g.Editor.Top = 0;
  return g;
}

namespace {

// Widths that fill `room` as far as the minimums allow: each window its own width times one
// factor, a window whose minimum is more than that keeping its minimum.
std::vector<int> NarrowedWidths(const std::vector<RowWindow>& windows, long long room) {
  std::vector<int> widths(windows.size());
  std::vector<bool> atMinimum(windows.size(), false);
  // Each pass fixes at least one more window at its minimum, or settles the rest.
  for (std::size_t pass = 0; pass <= windows.size(); ++pass) {
    long long free = room, share = 0;
    for (std::size_t k = 0; k < windows.size(); ++k)
      if (atMinimum[k])
        free -= windows[k].MinWidth;
      else
        share += std::max(windows[k].Width, 1);
    bool fixed = false;
    for (std::size_t k = 0; k < windows.size(); ++k) {
      if (atMinimum[k]) {
        widths[k] = windows[k].MinWidth;
        continue;
      }
      const long long w = share > 0 ? std::max(0LL, free) * std::max(windows[k].Width, 1) / share : 0;
      if (w < windows[k].MinWidth) {
        atMinimum[k] = fixed = true;
        widths[k] = windows[k].MinWidth;
      } else {
        widths[k] = static_cast<int>(w);
      }
    }
    if (!fixed) break;
  }
  return widths;
}

} // namespace

std::vector<RowPlace> ArrangeInRow(const std::vector<RowWindow>& windows, const WindowGeometry& row,
                                   int rightLimit) {
  std::vector<RowPlace> out;
  if (windows.empty()) return out;
  int height = row.Height;
  long long own = 0;
  for (const RowWindow& w : windows) {
    height = std::max(height, w.MinHeight);
    own += std::max(w.Width, w.MinWidth);
  }
  std::vector<int> widths;
  if (own <= row.Width)
    for (const RowWindow& w : windows)
      widths.push_back(std::max(w.Width, w.MinWidth));
  else
    widths = NarrowedWidths(windows, row.Width);
  long long total = 0;
  for (int w : widths)
    total += w;
  const int top = row.Top + row.Height - height;
  if (total <= row.Width) { // side by side, ending at the row's right
    long long left = row.Left + row.Width - total;
    for (std::size_t k = 0; k < windows.size(); ++k) {
      out.push_back({k, {widths[k], height, static_cast<int>(left), top}});
      left += widths[k];
    }
    return out;
  }
  // Overlapping: the widest lowest, at the row's left; the others over its right part, in
  // columns side by side ending at the row's right, a column holding as many of them one above
  // the other as their minimum heights let the row's height hold (the tallest placed first).
  std::size_t widest = 0;
  for (std::size_t k = 1; k < windows.size(); ++k)
    if (widths[k] > widths[widest]) widest = k;
  std::vector<std::size_t> front;
  for (std::size_t k = 0; k < windows.size(); ++k)
    if (k != widest) front.push_back(k);
  std::stable_sort(front.begin(), front.end(),
                   [&](std::size_t a, std::size_t b) { return windows[a].MinHeight > windows[b].MinHeight; });
  std::vector<std::vector<std::size_t>> columns;
  std::vector<int> stacked; // the minimum heights each column holds
  for (std::size_t k : front) {
    std::size_t c = 0;
    while (c < columns.size() && stacked[c] + windows[k].MinHeight > height)
      ++c;
    if (c == columns.size()) {
      columns.emplace_back();
      stacked.push_back(0);
    }
    columns[c].push_back(k);
    stacked[c] += windows[k].MinHeight;
  }
  long long frontWidth = 0;
  std::vector<int> columnWidths;
  for (const auto& column : columns) {
    int w = 0;
    for (std::size_t k : column)
      w = std::max(w, widths[k]);
    columnWidths.push_back(w);
    frontWidth += w;
  }
  const long long right =
      std::min<long long>(std::max<long long>(row.Left + row.Width, row.Left + widths[widest]), rightLimit);
  out.push_back({widest, {widths[widest], height, row.Left, top}});
  // A title's start that stays in sight where even the columns run out of room.
  constexpr int kTitleStart = 40;
  long long left = right - frontWidth;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    left = std::max<long long>(left, row.Left + static_cast<long long>(c + 1) * kTitleStart);
    // One above the other, each its share of the row's height by its minimum height.
    long long y = top;
    for (std::size_t i = 0; i < columns[c].size(); ++i) {
      const std::size_t k = columns[c][i];
      const long long h = i + 1 == columns[c].size() ? top + height - y
                                                     : static_cast<long long>(height) * windows[k].MinHeight /
                                                           std::max(stacked[c], 1);
      out.push_back({k, {columnWidths[c], static_cast<int>(h), static_cast<int>(left), static_cast<int>(y)}});
      y += h;
    }
    left += columnWidths[c];
  }
  return out;
}

void TFmMainWindow::FormCreate() {
  HelpFolder = ReadHelpFolder();
  ApplicationHelpFile = HelpFolder + HelpFileName;
}

void TFmMainWindow::InstallCommand(const std::string& name, TFrameCommand command) {
  commands_[name] = std::move(command);
  NotifyChanged();
}

bool TFmMainWindow::CommandEnabled(const std::string& name) const {
  const auto it = commands_.find(name);
  return it != commands_.end() && (it->second.Run || it->second.RunItem) &&
         (!it->second.Enabled || it->second.Enabled());
}

bool TFmMainWindow::RunCommand(const std::string& name) {
  if (!CommandEnabled(name)) return false;
  // A copy: the command may install commands itself.
  const std::function<void()> run = commands_[name].Run;
  if (!run) return false;
  run();
  return true;
}

bool TFmMainWindow::RunCommandItem(const std::string& name, int tag) {
  if (!CommandEnabled(name)) return false;
  const std::function<void(int)> run = commands_[name].RunItem;
  if (!run) return false;
  run(tag);
  return true;
}

std::vector<std::string> TFmMainWindow::CommandItems(const std::string& name) const {
  const auto it = commands_.find(name);
  return it != commands_.end() && it->second.ItemCaptions ? it->second.ItemCaptions()
                                                          : std::vector<std::string>{};
}

void TFmMainWindow::StopPausesimulation1Click() {
  ProgressForm.BAbortClick();
}

} // namespace quelmar
