// For tests that drive code which reaches the project services through the program (the editor's
// dialogs, the frame's commands): the services a test hands are the program's while the scope
// lives, and the previous ones come back after.
#pragma once

#include <optional>
#include <string>

#include "installed_scope.h"
#include "project/project_services.h"

namespace quelmar {

using ProgramServicesScope = InstalledScope<TProjectServices, InstallProgramProjectServices>;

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
