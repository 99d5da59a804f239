// The project description's reader on arbitrary bytes: whatever a ".des" file holds (RTF of earlier
// versions, HTML, plain text), it ends with a text, never a crash or a hang; and a picture's name
// taken from it resolves beneath the project's folder or not at all. Any crash, sanitizer report
// or hang is a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/description_window.h"
#include "platform/confined_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TFormDescription description;
  description.LoadFromBytes(bytes);
  RtfToPlainText(bytes);
  // Only the text is looked at here: the folder need not exist.
  const TConfinedFolder folder("/fuzz/project");
  if (const auto relative = folder.Beneath(bytes)) {
    if (relative->empty() || relative->front() == '/' || *relative == ".." ||
        relative->rfind("../", 0) == 0 || relative->find("/../") != std::string::npos)
      std::abort();
  }
  return 0;
}
