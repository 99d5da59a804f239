// The program's request to stop a long operation (the progress window's Abort, the automation
// host's terminate), as a run and its fills see it: a borrowed flag that they poll between steps
// and raise themselves when a fault must stop the work of the other frequencies.
#pragma once

#include <atomic>

namespace quelmar {

// The flag outlives every run and fill that holds it.
class TCancel {
public:
  explicit TCancel(std::atomic<bool>& flag) : flag_(&flag) {}
  bool Requested() const { return flag_->load(); }
  void Request() const { flag_->store(true); }
  void Clear() const { flag_->store(false); }

private:
  std::atomic<bool>* flag_;
};

} // namespace quelmar
