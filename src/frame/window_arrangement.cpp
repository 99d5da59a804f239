#include "frame/window_arrangement.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace quelmar {

namespace {

// A title's start that stays in sight where even the overlapping windows run out of room.
constexpr int kTitleStart = 40;
// The editor's canvas below its tool bar that the arrangement leaves at the least.
constexpr int kLeastCanvas = 150;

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

// The row with each window no narrower than its minimum; with `needsInFront` the windows that
// need their width (NeedWidth > 0) stand in front of the others.
std::vector<RowPlace> ArrangeAboveMinimums(const std::vector<RowWindow>& windows, const WindowGeometry& row,
                                           int rightLimit, bool needsInFront) {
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
  const long long total = std::accumulate(widths.begin(), widths.end(), 0LL);
  const int top = row.Top + row.Height - height;
  if (total <= row.Width) { // side by side, ending at the row's right
    long long left = row.Left + row.Width - total;
    for (std::size_t k = 0; k < windows.size(); ++k) {
      out.push_back({k, {widths[k], height, static_cast<int>(left), top}});
      left += widths[k];
    }
    return out;
  }
  // Overlapping. Columns first: the windows one above the other as far as their minimum heights
  // let the row's height hold (the tallest placed first).
  std::vector<std::size_t> byHeight(windows.size());
  std::iota(byHeight.begin(), byHeight.end(), std::size_t{0});
  std::stable_sort(byHeight.begin(), byHeight.end(),
                   [&](std::size_t a, std::size_t b) { return windows[a].MinHeight > windows[b].MinHeight; });
  struct Column {
    std::vector<std::size_t> Windows;
    int Stacked = 0; // their minimum heights
    int Width = 0;
    bool Needs = false; // holds a window that needs its width
  };
  std::vector<Column> columns;
  for (std::size_t k : byHeight) {
    std::size_t c = 0;
    while (c < columns.size() && columns[c].Stacked + windows[k].MinHeight > height)
      ++c;
    if (c == columns.size()) columns.emplace_back();
    columns[c].Windows.push_back(k);
    columns[c].Stacked += windows[k].MinHeight;
    columns[c].Width = std::max(columns[c].Width, widths[k]);
    columns[c].Needs = columns[c].Needs || (needsInFront && windows[k].NeedWidth > 0);
  }
  // Left to right from the widest to the narrowest, each in front of the one before: the one in
  // front shows whole, and the least share the others show is the most when it is the narrowest.
  // Windows that need their width come in front of the others.
  std::stable_sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) {
    return a.Needs != b.Needs ? b.Needs : a.Width > b.Width;
  });
  long long right = row.Left + row.Width;
  for (const Column& c : columns)
    right = std::max(right, static_cast<long long>(row.Left) + c.Width);
  right = std::min<long long>(right, rightLimit);
  // The columns that need their width stand whole side by side at the right end, in front; the
  // others overlap in what is left, each showing the same share of its width (the last all of it).
  std::size_t shared = columns.size();
  while (shared > 0 && columns[shared - 1].Needs)
    --shared;
  if (shared == 0) shared = columns.size(); // none to overlap: they share the row
  long long whole = 0;
  for (std::size_t c = shared; c < columns.size(); ++c)
    whole += columns[c].Width;
  const long long sharedRight = right - whole;
  long long before = 0; // the widths of the shared columns behind the last one
  for (std::size_t c = 0; c + 1 < shared; ++c)
    before += columns[c].Width;
  const long long strips = std::max(0LL, sharedRight - columns[shared - 1].Width - row.Left);
  long long prefix = 0, left = row.Left;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c < shared) {
      // Each shows the same share of its width: the strips in proportion to the widths.
      const long long at = row.Left + (before > 0 ? strips * prefix / before : 0);
      left = c == 0 ? at : std::max(at, left + kTitleStart);
      prefix += columns[c].Width;
    } else {
      left = c == shared ? sharedRight : left + columns[c - 1].Width;
    }
    // One above the other, each its share of the row's height by its minimum height.
    long long y = top;
    const Column& column = columns[c];
    for (std::size_t i = 0; i < column.Windows.size(); ++i) {
      const std::size_t k = column.Windows[i];
      const long long h =
          i + 1 == column.Windows.size()
              ? top + height - y
              : static_cast<long long>(height) * windows[k].MinHeight / std::max(column.Stacked, 1);
      out.push_back({k, {column.Width, static_cast<int>(h), static_cast<int>(left), static_cast<int>(y)}});
      y += h;
    }
  }
  return out;
}

} // namespace

std::vector<RowPlace> ArrangeInRow(const std::vector<RowWindow>& windows, const WindowGeometry& row,
                                   int rightLimit) {
  // The widths the windows need to be read, the largest needs first: kept where the row holds
  // them, each such window whole inside the row and every other one more than half in sight (as
  // the arrangement asks of every window); else fewer needs, down to none (the windows' minimums).
  std::vector<std::size_t> needy;
  for (std::size_t k = 0; k < windows.size(); ++k)
    if (windows[k].NeedWidth > windows[k].MinWidth) needy.push_back(k);
  std::stable_sort(needy.begin(), needy.end(),
                   [&](std::size_t a, std::size_t b) { return windows[a].NeedWidth > windows[b].NeedWidth; });
  for (std::size_t kept = needy.size(); kept > 0; --kept) {
    std::vector<RowWindow> trial = windows;
    for (RowWindow& w : trial)
      w.NeedWidth = 0;
    for (std::size_t i = 0; i < kept; ++i)
      trial[needy[i]].MinWidth = trial[needy[i]].NeedWidth = windows[needy[i]].NeedWidth;
    const std::vector<RowPlace> places = ArrangeAboveMinimums(trial, row, rightLimit, true);
    std::vector<WindowGeometry> backToFront;
    int bottom = 0;
    bool inside = true;
    for (const RowPlace& p : places) {
      backToFront.push_back(p.At);
      bottom = std::max(bottom, p.At.Top + p.At.Height);
      inside = inside && p.At.Left >= row.Left && p.At.Left + p.At.Width <= row.Left + row.Width;
    }
    const std::vector<WindowSight> seen = SightOf(backToFront, row.Left + row.Width, bottom, 0);
    for (std::size_t i = 0; inside && i < places.size(); ++i)
      inside = trial[places[i].Window].NeedWidth > 0 ? seen[i].Body >= 0.999 : seen[i].Body > 0.5;
    if (inside) return places;
  }
  return ArrangeAboveMinimums(windows, row, rightLimit, false);
}

std::vector<WindowSight> SightOf(const std::vector<WindowGeometry>& windows, int areaWidth, int areaHeight,
                                 int titleHeight) {
  const std::size_t n = windows.size();
  std::vector<WindowSight> sight(n);
  // The area cut along every window's edges and its title's bottom: in each cell the window in
  // front is the same throughout.
  std::vector<int> xs = {0, areaWidth}, ys = {0, areaHeight};
  for (const WindowGeometry& w : windows) {
    xs.insert(xs.end(), {w.Left, w.Left + w.Width});
    ys.insert(ys.end(), {w.Top, w.Top + std::min(titleHeight, w.Height), w.Top + w.Height});
  }
  for (auto* edges : {&xs, &ys}) {
    std::sort(edges->begin(), edges->end());
    edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
  }
  const auto covers = [](const WindowGeometry& w, int x, int y) {
    return x >= w.Left && x < w.Left + w.Width && y >= w.Top && y < w.Top + w.Height;
  };
  std::vector<double> body(n, 0), title(n, 0);
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    if (xs[i] < 0 || xs[i] >= areaWidth) continue;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      if (ys[j] < 0 || ys[j] >= areaHeight) continue;
      std::size_t k = n;
      while (k > 0 && !covers(windows[k - 1], xs[i], ys[j]))
        --k;
      if (k == 0) continue;
      const WindowGeometry& w = windows[k - 1];
      const double cell = static_cast<double>(xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
      body[k - 1] += cell;
      if (ys[j] < w.Top + titleHeight) title[k - 1] += cell;
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    const WindowGeometry& w = windows[k];
    if (w.Width <= 0 || w.Height <= 0) continue;
    sight[k].Body = body[k] / (static_cast<double>(w.Width) * w.Height);
    // The title's start: its icon, a few pixels in, halfway down the bar.
    const int bar = std::max(1, std::min(titleHeight, w.Height));
    const int x = w.Left + 4, y = w.Top + bar / 2;
    bool startSeen = x < areaWidth && y < areaHeight && x >= 0 && y >= 0;
    for (std::size_t above = k + 1; startSeen && above < n; ++above)
      startSeen = !covers(windows[above], x, y);
    if (startSeen) sight[k].Title = std::min(1.0, title[k] / (static_cast<double>(w.Width) * bar));
  }
  return sight;
}

OthersArrangement ArrangeOthers(const OthersInput& in) {
  OthersArrangement best{in.Editor.Height, {}};
  if (in.Others.empty()) return best;
  const int barsBottom = in.Editor.Top + in.EditorBars;
  std::vector<RowWindow> windows = in.Others;
  for (RowWindow& w : windows)
    w.MinHeight = std::max(w.MinHeight, in.TitleHeight + LeastBodyHeight);
  // The bands tried: the bottom two fifths of the area, and as high as each taller window needs
  // while the editor keeps room for its tool bar and some canvas.
  const int leastEditor = std::max(in.AreaHeight / 3, in.EditorBars + kLeastCanvas);
  const int firstBand = in.AreaHeight * 2 / 5;
  std::vector<int> bands = {firstBand};
  for (const RowWindow& w : windows)
    if (w.MinHeight > firstBand && in.AreaHeight - w.MinHeight - in.Editor.Top >= leastEditor)
      bands.push_back(w.MinHeight);
  std::sort(bands.begin(), bands.end());
  bands.erase(std::unique(bands.begin(), bands.end()), bands.end());
  const int columnRight = in.Editor.Left + in.Editor.Width;
  const int step = std::max(1, in.AreaWidth / 50);
  // Every title in sight; the windows with the width they need in sight, where every window shows
  // more than half and stays in sight after the editor comes to the front; the least seen window (in steps of
  // a twentieth, no more asked than three quarters); the windows still in sight after the editor comes to the
  // front; the editor's height; the least reach over the data browser.
  using Key = std::tuple<bool, int, int, int, int, int>;
  Key bestKey{};
  bool found = false;
  for (const int band : bands) {
    const int bandTop = in.AreaHeight - band;
    std::vector<std::size_t> inBand, tall;
    for (std::size_t k = 0; k < windows.size(); ++k)
      (windows[k].MinHeight <= band ? inBand : tall).push_back(k);
    if (inBand.empty()) std::swap(inBand, tall); // all of them in the band, as high as they need
    const auto subset = [&](const std::vector<std::size_t>& of) {
      std::vector<RowWindow> s;
      for (std::size_t k : of)
        s.push_back(windows[k]);
      return s;
    };
    std::vector<RowPlace> tallPlaces;
    if (!tall.empty()) {
      int height = 0;
      for (std::size_t k : tall)
        height = std::max(height, windows[k].MinHeight);
      const int top = std::max(0, std::min(barsBottom, in.AreaHeight - height));
      tallPlaces = ArrangeInRow(subset(tall), {in.Editor.Width, height, in.Editor.Left, top}, columnRight);
      for (RowPlace& p : tallPlaces)
        p.Window = tall[p.Window];
    }
    // Behind the band a tall window shows above it only: the editor ends a little higher, so that
    // a click in it leaves a strip of the tall one in sight.
    std::vector<int> editorHeights = {std::min(in.Editor.Height, bandTop - in.Editor.Top)};
    if (!tall.empty()) editorHeights.push_back(editorHeights.front() - 2 * in.TitleHeight);
    const std::vector<RowWindow> bandWindows = subset(inBand);
    for (int right = columnRight;; right = std::min(right + step, in.AreaWidth)) {
      std::vector<RowPlace> places = tallPlaces;
      for (RowPlace p :
           ArrangeInRow(bandWindows, {right - in.Editor.Left, band, in.Editor.Left, bandTop}, in.AreaWidth)) {
        p.Window = inBand[p.Window];
        places.push_back(p);
      }
      for (const int editorHeight : editorHeights) {
        if (editorHeight <= 0) continue;
        const WindowGeometry editor{in.Editor.Width, editorHeight, in.Editor.Left, in.Editor.Top};
        std::vector<WindowGeometry> stack = in.Placed;
        stack.push_back(editor);
        for (const RowPlace& p : places)
          stack.push_back(p.At);
        const std::vector<WindowSight> seen = SightOf(stack, in.AreaWidth, in.AreaHeight, in.TitleHeight);
        bool titles = true;
        double least = 1;
        for (const WindowSight& s : seen) {
          titles = titles && s.Title >= 0.5;
          least = std::min(least, s.Body);
        }
        // The editor brought to the front.
        std::rotate(stack.begin() + static_cast<long>(in.Placed.size()),
                    stack.begin() + static_cast<long>(in.Placed.size()) + 1, stack.end());
        const std::vector<WindowSight> after = SightOf(stack, in.AreaWidth, in.AreaHeight, in.TitleHeight);
        int stillSeen = 0;
        for (std::size_t k = in.Placed.size(); k + 1 < after.size(); ++k)
          stillSeen += after[k].Body > 0.05 ? 1 : 0;
        // A window has the width it needs where that much of it is in sight. Such widths count only
        // where they cost no window more than half its sight, nor its place once the editor comes to
        // the front.
        int readable = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
          const RowPlace& p = places[i];
          const double shown = p.At.Width * seen[in.Placed.size() + 1 + i].Body; // [px] across
          readable += shown + 1 >= std::max(windows[p.Window].MinWidth, windows[p.Window].NeedWidth) ? 1 : 0;
        }
        if (stillSeen < static_cast<int>(places.size()) || least <= 0.5) readable = 0;
        const Key key{titles,    readable,     std::min(static_cast<int>(least * 20), 15),
                      stillSeen, editorHeight, -right};
        if (!found || key > bestKey) {
          found = true;
          bestKey = key;
          best = {editorHeight, places};
        }
      }
      if (right >= in.AreaWidth) break;
    }
  }
  return best;
}

} // namespace quelmar
