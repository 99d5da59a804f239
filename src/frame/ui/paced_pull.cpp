#include "frame/ui/paced_pull.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>
#include <ctime>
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

int everyPaceOver = 0;

// The user's acts: keys and mouse buttons pressed, wheels turned, counted by a filter on the
// application's events (a press passed on to a parent counts again, which changes nothing).
std::uint64_t userActs = 0;

class UserActsCounter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      ++userActs;
      break;
    default:
      break;
    }
    return QObject::eventFilter(watched, event);
  }
};

void CountUserActs() {
  static QPointer<UserActsCounter> counter;
  QCoreApplication* application = QCoreApplication::instance();
  if (counter || application == nullptr) return;
  counter = new UserActsCounter(application);
  application->installEventFilter(counter);
}

qint64 ProcessorMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
} // namespace

PacedPull::EveryPaceOver::EveryPaceOver() {
  ++everyPaceOver;
}

PacedPull::EveryPaceOver::~EveryPaceOver() {
  --everyPaceOver;
}

PacedPull::PacedPull(QObject* parent, std::function<void()> pull, int paceMs)
    : QObject(parent), pull_(std::move(pull)), paceMs_(paceMs) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { PullWhenDue(); });
  Pacers().push_back(this);
  CountUserActs();
}

PacedPull::~PacedPull() {
  auto& pacers = Pacers();
  pacers.erase(std::remove(pacers.begin(), pacers.end(), this), pacers.end());
}

void PacedPull::GrowsWith(std::function<std::size_t()> size) {
  size_ = std::move(size);
}

void PacedPull::Request() {
  if (pulling_) return; // the pull under way shows it
  if (!SimulationRunning()) {
    PullNow();
    return;
  }
  // The pull at the end of the pace shows it; one held for the run's growth looks at it now.
  if (timer_.isActive() && !heldForGrowth_) return;
  PullWhenDue();
}

qint64 PacedPull::CurrentPaceMs() const {
  return std::max<qint64>(paceMs_, SlowPullFactor * lastPullMs_);
}

void PacedPull::PullWhenDue() {
  if (!SimulationRunning() || !since_.isValid()) {
    PullNow();
    return;
  }
  heldForGrowth_ = false;
  const bool userActed = userActs != userActsAtPull_;
  if (everyPaceOver == 0) {
    const qint64 wallLeft = CurrentPaceMs() - since_.elapsed();
    if (wallLeft > 0) {
      timer_.start(static_cast<int>(wallLeft));
      return;
    }
    // As long in processor time, unless the user waits for the answer to an act. The program's
    // processor time grows no faster than the wall clock with one thread busy: what is left of
    // it is the shortest wait that can do, and a pace of the wall clock the longest.
    const qint64 cpuPace = std::max<qint64>(paceMs_, SlowPullFactor * lastPullCpuMs_);
    const qint64 cpuLeft = cpuPace - (ProcessorMs(CLOCK_PROCESS_CPUTIME_ID) - processorAtPull_);
    if (!userActed && cpuLeft > 0) {
      timer_.start(static_cast<int>(std::min<qint64>(cpuLeft, paceMs_)));
      return;
    }
  }
  // Held only while the run's frequencies grow from those shown: a new run starts from none, and
  // its first frequencies are shown at the pace however many the last run left.
  const std::size_t now = size_ ? size_() : 0;
  if (size_ && !userActed && now >= shownSize_ &&
      now < shownSize_ + std::max<std::size_t>(1, shownSize_ / GrowthPart)) {
    // The run's next delivery asks again; should none come (the run's last frequency, a run with
    // no progress window to flush it), the pace's end looks again and pulls once the run is over.
    heldForGrowth_ = true;
    timer_.start(paceMs_);
    return;
  }
  PullNow();
}

void PacedPull::PullNow() {
  if (pulling_) return;
  timer_.stop();
  heldForGrowth_ = false;
  since_.start();
  const qint64 threadStart = ProcessorMs(CLOCK_THREAD_CPUTIME_ID);
  processorAtPull_ = ProcessorMs(CLOCK_PROCESS_CPUTIME_ID);
  userActsAtPull_ = userActs;
  if (size_) shownSize_ = size_();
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
  lastPullCpuMs_ = ProcessorMs(CLOCK_THREAD_CPUTIME_ID) - threadStart;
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
