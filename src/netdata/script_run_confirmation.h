// The question before a script runs because the user asked for it (the data browser's "Run",
// the script window's Run): installed by the program from its preferences; unset, scripts run
// unasked. Returns whether the script may run.
#pragma once

#include <functional>
#include <string>

namespace quelmar {

extern std::function<bool(const std::string& pathName)> ConfirmScriptRun;

} // namespace quelmar
