// For tests that hand the layout model and the mesher their own layout services: the services are
// the program's while the scope lives, and the previous ones come back after.
#pragma once

#include <vector>

#include "installed_scope.h"
#include "layout/layout_services.h"

namespace quelmar {

using LayoutServicesScope = InstalledScope<TLayoutServices, InstallProgramLayoutServices>;

// Layout services that keep the help topics asked for, in order.
class HelpTopicServices : public TLayoutServices {
public:
  void ShowHelpTopic(int topic) override { Topics.push_back(topic); }
  std::vector<int> Topics;
};

} // namespace quelmar
