// The command-line script runner: compiles and runs one script file headless with the program's
// interface, writes what the script writes to `out`, and reports compiler messages and a
// run-time error ("Runtime Error: <text> at [<row>:<col>] ...") on `err`. Included files are
// read from the script's folder. Exit status 0 on success, 1 on a compile or run-time error,
// 2 on a usage or file error, including output that cannot be written (the script stops there).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quelmar {

inline constexpr const char* OutputFailedText =
    "The script's output could not be written; the script was stopped";

int RunScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace quelmar
