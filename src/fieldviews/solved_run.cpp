/*
 * Gives checked reads of a run's stored port vectors and port matrices: an index outside the data
 * yields a null pointer or a zero instead of a failed access.
 */
#include "fieldviews/solved_run.h"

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
  // Row-major: with 3 ports, row 1 and col 2 read element 5.
  return data_->RawY[static_cast<std::size_t>(fi)][static_cast<std::size_t>(row * n + col)];
}

} // namespace quelmar
