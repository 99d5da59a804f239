// A marker that one instance of the program is running: an advisory lock on "Orlix.lock" in
// the user's runtime folder (else the config folder), held until the object goes. Nothing
// tests it and a second instance is never refused; failing to take it is silent.
#pragma once

#include <string>

namespace quelmar {

class InstanceMarker {
public:
  InstanceMarker();
  ~InstanceMarker();
  InstanceMarker(const InstanceMarker&) = delete;
  InstanceMarker& operator=(const InstanceMarker&) = delete;

  // Whether this process holds the lock (false when another instance holds it or on failure).
  bool Held() const { return held_; }
  const std::string& Path() const { return path_; }

private:
  int fd_ = -1;
  bool held_ = false;
  std::string path_;
};

} // namespace quelmar
