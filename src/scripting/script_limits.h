// The most source a script may have, its include files counted in: a reader of script files
// refuses a larger one before reading it, with the compiler's own message.
#pragma once

#include <cstddef>

namespace quelmar {

inline constexpr std::size_t kMaxScriptSourceBytes = std::size_t{16} << 20; // [B]
inline constexpr const char* SourceTooLargeText = "Source too large";

} // namespace quelmar
