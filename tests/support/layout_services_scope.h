// For tests that hand the layout model and the mesher their own layout services: the services are
// the program's while the scope lives, and the previous ones come back after.
#pragma once

#include <vector>

#include "layout/layout_services.h"

namespace quelmar {

class LayoutServicesScope {
public:
  explicit LayoutServicesScope(TLayoutServices& services)
      : previous_(InstallProgramLayoutServices(&services)) {}
  ~LayoutServicesScope() { InstallProgramLayoutServices(previous_); }
  LayoutServicesScope(const LayoutServicesScope&) = delete;
  LayoutServicesScope& operator=(const LayoutServicesScope&) = delete;

private:
  TLayoutServices* previous_;
};

// Layout services that keep the help topics asked for, in order.
class HelpTopicServices : public TLayoutServices {
public:
  void ShowHelpTopic(int topic) override { Topics.push_back(topic); }
  std::vector<int> Topics;
};

} // namespace quelmar
