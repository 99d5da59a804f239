// Paces what a window shows while a simulation runs. The run announces its progress many times a
// second (every mode of a fill, every frequency), and a window that redrew at each announcement
// would keep the run waiting for its painting: while a run goes, a request pulls the model into
// the widgets at once only when the last pull is older than the pace; otherwise one pull follows
// when the pace is over (the model keeps every change meanwhile, so nothing is lost, only drawn
// less often). A pull that takes long is repeated less often still, so that a window whose pull
// grows with the run (a chart of every frequency so far) keeps the run's thread as free as one
// whose pull is quick. Outside a run every request pulls at once, as before. When the run's
// progress window closes, FlushPacedPulls() shows whatever is still waiting.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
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

  PacedPull(QObject* parent, std::function<void()> pull, int paceMs = PaceMs);
  ~PacedPull() override;
  PacedPull(const PacedPull&) = delete;
  PacedPull& operator=(const PacedPull&) = delete;

  // Pulls now, or once when the pace is over while a run goes. A request made by the pull itself
  // (a model announcing what the pull recomputed) is answered by that pull.
  void Request();
  // Pulls now; a pull that was waiting is done with it.
  void PullNow();
  // A pull is waiting for the end of the pace.
  bool Pending() const { return timer_.isActive(); }
  // The pace a run's requests wait for now: the set one, or longer after a slow pull.
  qint64 CurrentPaceMs() const;

private:
  std::function<void()> pull_;
  int paceMs_;
  QTimer timer_;
  QElapsedTimer since_; // since the last pull
  qint64 lastPullMs_ = 0;
  bool pulling_ = false;
};

// Every waiting pull, now.
void FlushPacedPulls();
// Some window's pull waits for its pace.
bool PacedPullsPending();

} // namespace quelmar
