// The program's own version text: what project files carry after "//VER=", what the update
// check compares and what the information windows show.
#pragma once

namespace quelmar {

inline constexpr const char* ProgramVersionText = "12.1.4";
inline constexpr const char* ProductNameText = "Orlix Full-Wave 3D Simulator";
// The maker's addresses shown by the About box, its automation twin and the Help menu; one place
// to change them.
inline constexpr const char* MakerHomePage = "https://www.brenvik.example/";
inline constexpr const char* MakerSupportMail = "support@brenvik.example";

} // namespace quelmar
