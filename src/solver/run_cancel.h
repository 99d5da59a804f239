// The program's request to stop a long operation (the progress window's Abort, the automation
// host's terminate), as a run and its fills see it: a borrowed flag that they poll between steps
// and raise themselves when a fault must stop the work of the other frequencies.
#pragma once

#include <atomic>

namespace quelmar {

// The flags outlive every run and fill that holds them. `decided`, when given, tells a stop whose
// consequences were settled where it was asked for (the program's close) from one the run is to
// ask about (the progress window's Abort).
class TCancel {
public:
  explicit TCancel(std::atomic<bool>& flag, std::atomic<bool>* decided = nullptr)
      : flag_(&flag), decided_(decided) {}
  bool Requested() const { return flag_->load(); }
  bool Decided() const { return decided_ != nullptr && decided_->load(); }
  void Request() const { flag_->store(true); }
  void Clear() const {
    if (decided_ != nullptr) decided_->store(false);
    flag_->store(false);
  }

private:
  std::atomic<bool>* flag_;
  std::atomic<bool>* decided_;
};

} // namespace quelmar
