// What every presentation of the program's runs shows alike, with windows or without: the
// message log's lines a run sends a hidden host, and the substrate window's asymptotic-information
// indicator a run turns green when it completes the tail and red when it drops a stored one.
// Models only.
#pragma once

#include <string>
#include <vector>

#include "solver/run_reports.h"

namespace quelmar {

class TProgramPresentation : public TRunPresentation {
public:
  std::vector<std::string> MessageLogLines() const override;
  void ShowAsymptoticState(AsymIndicatorState state, const std::string& hint) override;
};

} // namespace quelmar
