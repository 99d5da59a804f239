// For tests that drive code which reaches the project services through the program (the editor's
// dialogs, the frame's commands): the services a test hands are the program's while the scope
// lives, and the previous ones come back after.
#pragma once

#include <optional>
#include <string>

#include "project/project_services.h"

namespace quelmar {

class ProgramServicesScope {
public:
  explicit ProgramServicesScope(TProjectServices& services)
      : previous_(InstallProgramProjectServices(&services)) {}
  ~ProgramServicesScope() { InstallProgramProjectServices(previous_); }
  ProgramServicesScope(const ProgramServicesScope&) = delete;
  ProgramServicesScope& operator=(const ProgramServicesScope&) = delete;

private:
  TProjectServices* previous_;
};

// `Base`'s services whose Save As dialog answers SaveName (nothing = cancelled), counted.
template <class Base> class SaveNameServices : public Base {
public:
  std::optional<std::string> SaveName;
  int SaveDialogs = 0;
  std::optional<std::string> ChooseSaveName(const std::string&) override {
    ++SaveDialogs;
    return SaveName;
  }
};

} // namespace quelmar
