// For tests that hand code deep below them services through the program's one installation
// point: `services` are installed while the scope lives, and the previous ones come back after.
#pragma once

namespace quelmar {

template <class Services, Services* (*Install)(Services*)> class InstalledScope {
public:
  explicit InstalledScope(Services& services) : previous_(Install(&services)) {}
  ~InstalledScope() { Install(previous_); }
  InstalledScope(const InstalledScope&) = delete;
  InstalledScope& operator=(const InstalledScope&) = delete;

private:
  Services* previous_;
};

} // namespace quelmar
