// Paces what a window shows while a simulation runs. The run announces its progress many times a
// second (every mode of a fill, every frequency), and a window that redrew at each announcement
// would keep the run waiting for its painting: while a run goes, a request pulls the model into
// the widgets at once only when the last pull is older than the pace; otherwise one pull follows
// when the pace is over (the model keeps every change meanwhile, so nothing is lost, only drawn
// less often). Outside a run every request pulls at once, as before. The pace runs on two clocks:
// the wall clock and the program's processor time. On a loaded machine the run gets less of the
// processor each second, and windows drawn as often per second as on a quiet one would take a
// larger part of the run's work; counted in processor time they take the same part however busy
// the machine is. A pull that takes long is repeated less often still.
// A window whose pull goes over every frequency the run has delivered so far (a chart, a field
// view's frequency list) says so (GrowsWith): while a run goes it pulls again only once those
// frequencies have grown by a part of those it last showed, so that its work per delivered
// frequency stays the same at the end of a long sweep as at its start, whatever the clocks say.
// A pull after the user's own act (a key, a click) waits for no growth: the user sees the answer
// at the pace. When the run's progress window closes, FlushPacedPulls() shows whatever waits.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quelmar {

class PacedPull : public QObject {
public:
  // A few pictures a second: the progress of a run reads at this rate, and a pull costs far
  // less than a pace.
  static constexpr int PaceMs = 200;
  // While a run goes a window's pulls take about one part in this many of the time at most: the
  // pace is at least this many times the last pull's length.
  static constexpr int SlowPullFactor = 10;
  // A window whose pull grows with the run's frequencies pulls again once they have grown by
  // this part of those it last showed (by one at least): its pulls over a sweep of n
  // frequencies go over about GrowthPart + 1 of them per delivered one.
  static constexpr int GrowthPart = 16;

  PacedPull(QObject* parent, std::function<void()> pull, int paceMs = PaceMs);
  ~PacedPull() override;
  PacedPull(const PacedPull&) = delete;
  PacedPull& operator=(const PacedPull&) = delete;

  // The pull goes over `size` items that grow as the run delivers (its frequencies so far).
  void GrowsWith(std::function<std::size_t()> size);
  // Pulls now, or once when the pace is over (and the run has grown enough) while a run goes. A
  // request made by the pull itself (a model announcing what the pull recomputed) is answered by
  // that pull.
  void Request();
  // Pulls now; a pull that was waiting is done with it.
  void PullNow();
  // A pull waits for the end of the pace or for the run's growth.
  bool Pending() const { return timer_.isActive() || heldForGrowth_; }
  // The pace a run's requests wait for now on the wall clock: the set one, or longer after a
  // slow pull.
  qint64 CurrentPaceMs() const;

  // While one lives, every pace is over at each request, as on a machine so loaded that each
  // frequency outlasts it: only the run's growth holds a window back. For tests, which count
  // the work a run gives the windows whatever the machine.
  class EveryPaceOver {
  public:
    EveryPaceOver();
    ~EveryPaceOver();
    EveryPaceOver(const EveryPaceOver&) = delete;
    EveryPaceOver& operator=(const EveryPaceOver&) = delete;
  };

private:
  // While a run goes: pulls when the pace is over on both clocks and the run has grown enough,
  // else waits for what is missing.
  void PullWhenDue();

  std::function<void()> pull_;
  std::function<std::size_t()> size_;
  int paceMs_;
  QTimer timer_;
  QElapsedTimer since_;      // since the last pull
  qint64 lastPullMs_ = 0;    // its length on the wall clock
  qint64 lastPullCpuMs_ = 0; // and in this thread's processor time
  qint64 processorAtPull_ = 0;
  std::size_t shownSize_ = 0;
  std::uint64_t userActsAtPull_ = 0;
  bool heldForGrowth_ = false;
  bool pulling_ = false;
};

// Every waiting pull, now.
void FlushPacedPulls();
// Some window's pull waits for its pace or for the run's growth.
bool PacedPullsPending();

} // namespace quelmar
