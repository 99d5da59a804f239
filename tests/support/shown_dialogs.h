// Records the boxes a user would see: the texts of the dialogs asked while no run holds them
// (a held run's boxes are answered unattended and written to the log instead).
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace quelmar {

struct ShownDialogs : HeadlessDialogs {
  std::vector<std::string> shown;
  int Ask(const DialogRequest& request, bool unattended) override {
    if (!unattended) shown.push_back(request.text);
    return HeadlessDialogs::Ask(request, unattended);
  }
};

} // namespace quelmar
