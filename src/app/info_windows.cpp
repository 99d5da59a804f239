#include "app/info_windows.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "app/startup.h"
#include "platform/config.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/memory_estimate.h"
#include "solver_settings/expression.h"

namespace quelmar {

TFmSysInfo FmSysInfo;
TFmCalculator FmCalculator;

namespace {
constexpr std::uint64_t kMb = 1024 * 1024;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}
} // namespace

bool IsOpenableLink(const std::string& url) {
  // Control characters and blanks could smuggle a second argument or a header into the handler.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
    return false;
  const std::string lower = Lower(url);
  for (const char* scheme : {"http://", "https://"}) {
    const std::string s = scheme;
    if (lower.compare(0, s.size(), s) == 0 && lower.size() > s.size()) return true;
  }
  const std::string mail = "mailto:";
  return lower.compare(0, mail.size(), mail) == 0 && lower.find('@') != std::string::npos;
}

void TFmInfo::FormCreate() {
  RichEdit1.clear();
  RichEdit1Folder.clear();
  const std::optional<std::string> path = FindReadOnlyConfigFile(StartupNoticeFile);
  std::string text;
  if (!path || ReadFileBytes(*path, text, StartupNoticeMaxBytes) != 0 || text.empty()) return;
  RichEdit1 = std::move(text);
  RichEdit1Folder = ExtractFilePath(*path);
}

int TFmInfo::BokClick() {
  if (!cbDontShow) return 0;
  if (const int code = EnsureConfigFolder(); code != 0) return code;
  return SaveFileAtomically(ConfigFilePath(StartupInfoMarkerFile), "");
}

std::string TAboutBox::URLClick() const {
  return IsOpenableLink(URL) ? URL : std::string();
}

std::string TAboutBox::emailClick() const {
  const std::string link = "mailto:" + email;
  return IsOpenableLink(link) ? link : std::string();
}

std::string TDialogDownload::LinkToOpen(const std::string& label) {
  return IsOpenableLink(label) ? label : std::string();
}

// The virtual figures are this program's own: its address space and what it has not mapped yet,
// the room a computation of this program still has, not the machine's swap.
void TFmSysInfo::FormActivate(const MemoryStatus& memory, std::uint64_t matrixBytes) {
  Labphysfremem = "Free physical memory: " + std::to_string(memory.AvailPhys / kMb) + " Mb";
  LabTotPhysmem = "Total physical memory: " + std::to_string(memory.TotalPhys / kMb) + " Mb";
  LabFreevirtmem = "Free Virtual memory: " + std::to_string(memory.AvailVirtual / kMb) + " Mb";
  labtotvirtmem = "Total Virtual memory: " + std::to_string(memory.TotalVirtual / kMb) + " Mb";
  // The whole 64-bit estimate: cut to 32 bits, a structure needing 4 GB or more would read small.
  LabSize = "Rough estimated size of main matrices: " + std::to_string(matrixBytes / 1024) + " Kb";
}

void TFmSysInfo::FormActivate() {
  FormActivate(ReadMemoryStatus(), GetMemoryNeeded());
}

void TFmCalculator::MemoExpressionExit() {
  MemoResult.clear();
  // Lines as a memo counts them: a final line break starts no further line.
  std::string text = MemoExpression;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t start = 0;
  try {
    while (start <= text.size() && !text.empty()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      MemoResult.push_back(FloatToStrF(EvaluateExpression(line), FloatFormat::General, 8, 0));
      start = end + 1;
    }
  } catch (...) {
    if (Changed) Changed();
    throw;
  }
  if (Changed) Changed();
}

} // namespace quelmar
