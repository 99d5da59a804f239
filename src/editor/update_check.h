// The update check's reply: a version text and three links separated by single blanks, judged
// against this program's version. Versions are compared as dotted numbers, so an older release
// or a reply that is no version at all (an error page, a captive portal) is never announced as
// a newer one. The fetching lies with the caller (HTTPS only); the result goes to the new-version
// dialog or to a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/version.h"

namespace quelmar {

inline constexpr const char* UpToDateText =
    "Your current Orlix version is up-to-date; there is no newer version";
inline constexpr const char* UpdateFailedText = "Unable to retrieve information ";
inline constexpr const char* DefaultUpdateAddress = "https://www.quelmar.org/files/verinfoorlix.txt";

struct TUpdateReply {
  std::string Version;
  std::string FullDownload;    // LabDownloadFull
  std::string ProgramDownload; // LabDownloadExe
  std::string Information;     // LabInformation: the rest of the reply, blanks and line ends kept
};

// Field by field up to each single blank; a field with no blank after it is empty and the text
// stays for the next.
TUpdateReply SplitUpdateReply(std::string text);

// "12.1.4" -> {12, 1, 4}: one to six groups of one to nine digits; anything else is none.
std::optional<std::vector<std::uint32_t>> ParseVersion(const std::string& text);

// Whether a link may be opened: an absolute http or https address without blanks or controls.
bool IsWebLink(const std::string& link);

enum class TUpdateOutcome { UpToDate, NewVersion, Failed };

struct TUpdateCheckResult {
  TUpdateOutcome Outcome = TUpdateOutcome::Failed;
  TUpdateReply Reply;
  bool OfferProgramFile = false; // same major release: LabInfoExe and LabDownloadExe shown
  std::string Message;           // the up-to-date or failure text
};

TUpdateCheckResult EvaluateUpdateReply(const std::string& body,
                                       const std::string& ownVersion = ProgramVersionText);
TUpdateCheckResult UpdateCheckFailed(const std::string& reason);

} // namespace quelmar
