/*
 * Serves the field views' lookups into a finished run's shared data, and keeps the selector that
 * maps listed frequency texts to that run's indices. Indices out of range give null, zero or a
 * default value instead of failing. So the -1 that Selected returns for a pending or missing entry
 * can go straight to PortVector or Y.
 */
#include "netdata/solved_run.h"

#include <algorithm>

#include "platform/number_text.h"

namespace quelmar {

const std::vector<Complesso>* TSolvedRun::PortVector(int port, int fi) const {
  if (port < 0 || port >= static_cast<int>(data_->PortJ.size())) return nullptr;
  const auto& list = data_->PortJ[static_cast<std::size_t>(port)];
  if (fi < 0 || fi >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<std::size_t>(fi)];
}

Complesso TSolvedRun::Y(int fi, int row, int col) const {
  const int n = PortCount();
  if (fi < 0 || fi >= static_cast<int>(data_->RawY.size()) || row < 0 || col < 0 || row >= n || col >= n)
    return {0, 0};
  // Row-major: with 3 ports, row 1 and column 2 is element 5.
  return data_->RawY[static_cast<std::size_t>(fi)][static_cast<std::size_t>(row * n + col)];
}

namespace {
template <class T> T LayerValue(const std::vector<T>& v, int layer) {
  return layer >= 0 && layer < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(layer)] : T{};
}
} // namespace

int TSolvedRun::SliceCount(int level) const {
  // A layer outside the stack reads as 0 and so still counts as one slice.
  return std::max(LayerValue(data_->NfyLayer, data_->NSubs - level - 1), 1);
}

double TSolvedRun::SliceHeight(int level, int slice) const {
  const int D = data_->NSubs - level - 1;
  double y = 0;
  for (int i = 2; i <= D - 1; ++i)
    y += LayerValue(data_->HLayer, i);
  const double h = LayerValue(data_->HLayer, D), f = LayerValue(data_->NfFactorLayer, D);
  // Slice 0 stays at the layer's bottom, slice 1 lies f * h above it, and later slices share the
  // middle h * (1 - 2f) evenly. With h = 1, f = 0.1 and 4 slices the offsets are 0, 0.1, 0.5 and
  // 0.9. The max keeps the divisor from reaching 0 for a layer of two slices.
  if (slice == 1) y += f * h;
  if (slice >= 2)
    y += f * h + (slice - 1) * h * (1 - 2 * f) / std::max(LayerValue(data_->NfyLayer, D) - 2, 1);
  return y;
}

void TRunFrequencySelector::List(const TSolvedRun& run) {
  Clear();
  for (int fi = 0; fi < run.FrequencyCount(); ++fi) {
    Items.push_back(ShortestText(run->Frequencies[static_cast<std::size_t>(fi)]));
    RunIndex.push_back(fi);
  }
  Index = Items.empty() ? -1 : 0;
}

void TRunFrequencySelector::Clear() {
  Items.clear();
  RunIndex.clear();
  Index = -1;
}

void TRunFrequencySelector::InsertPending(int where, const std::string& text) {
  where = std::clamp(where, 0, static_cast<int>(Items.size()));
  Items.insert(Items.begin() + where, text);
  RunIndex.insert(RunIndex.begin() + where, -1);
}

int TRunFrequencySelector::Selected() const {
  return Index >= 0 && Index < static_cast<int>(RunIndex.size()) ? RunIndex[static_cast<std::size_t>(Index)]
                                                                 : -1;
}

} // namespace quelmar
