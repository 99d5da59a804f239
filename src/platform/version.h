// The program's own version text: what project files carry after "//VER=", what the update
// check compares and what the information windows show.
#pragma once

namespace quelmar {

inline constexpr const char* ProgramVersionText = "12.1.4";

} // namespace quelmar
