// The update check's reply on arbitrary bytes: whatever a server sends, the outcome is one of the
// three and a newer version is only ever announced for a numeric version. Any crash, sanitizer
// report or hang is a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const TUpdateCheckResult r = EvaluateUpdateReply(body);
  if (r.Outcome == TUpdateOutcome::NewVersion && !ParseVersion(r.Reply.Version)) std::abort();
  IsWebLink(r.Reply.FullDownload);
  return 0;
}
