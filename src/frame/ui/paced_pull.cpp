#include "frame/ui/paced_pull.h"

#include <algorithm>
#include <vector>

#include "frame/floating_point_flags.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
// The pacers alive, for the flush at a run's end (one user-interface thread).
std::vector<PacedPull*>& Pacers() {
  static std::vector<PacedPull*> pacers;
  return pacers;
}
} // namespace

PacedPull::PacedPull(QObject* parent, std::function<void()> pull, int paceMs)
    : QObject(parent), pull_(std::move(pull)), paceMs_(paceMs) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { PullNow(); });
  Pacers().push_back(this);
}

PacedPull::~PacedPull() {
  auto& pacers = Pacers();
  pacers.erase(std::remove(pacers.begin(), pacers.end(), this), pacers.end());
}

void PacedPull::Request() {
  if (pulling_) return; // the pull under way shows it
  if (SimulationRunning) {
    if (timer_.isActive()) return; // the pull at the end of the pace shows it
    const qint64 pace = CurrentPaceMs();
    if (since_.isValid() && since_.elapsed() < pace) {
      timer_.start(static_cast<int>(pace - since_.elapsed()));
      return;
    }
  }
  PullNow();
}

qint64 PacedPull::CurrentPaceMs() const {
  return std::max<qint64>(paceMs_, SlowPullFactor * lastPullMs_);
}

void PacedPull::PullNow() {
  if (pulling_) return;
  timer_.stop();
  since_.start();
  pulling_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{pulling_};
  // The pull may come in the middle of the run's arithmetic, whose fault flags the window's own
  // (a trace's decibels of zero) must neither raise nor clear.
  KeepFloatingPointFlags keep;
  pull_();
  lastPullMs_ = since_.elapsed();
}

bool PacedPullsPending() {
  const auto& pacers = Pacers();
  return std::any_of(pacers.begin(), pacers.end(), [](const PacedPull* p) { return p->Pending(); });
}

void FlushPacedPulls() {
  std::vector<PacedPull*> waiting;
  for (PacedPull* p : Pacers())
    if (p->Pending()) waiting.push_back(p);
  // A pull may make or free windows, and with them pacers: each is looked up again before it pulls.
  for (PacedPull* p : waiting) {
    const auto& pacers = Pacers();
    if (std::find(pacers.begin(), pacers.end(), p) != pacers.end() && p->Pending()) p->PullNow();
  }
}

} // namespace quelmar
