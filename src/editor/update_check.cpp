/*
 * Judges the text of an update reply against the program's own version. EvaluateUpdateReply splits
 * the body, accepts an exact text match at once, and otherwise has both versions parsed to number
 * groups and compared. The functions share no state, so they may be called in any order.
 */
#include "editor/update_check.h"

#include <algorithm>
#include <cctype>

namespace quelmar {

TUpdateReply SplitUpdateReply(std::string text) {
  // Each call cuts one field off the front of the text, so the order of the calls is the order of
  // the fields in the reply.
  auto take = [&text] {
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) return std::string();
    std::string field = text.substr(0, blank);
    text.erase(0, blank + 1);
    return field;
  };
  TUpdateReply r;
  r.Version = take();
  r.FullDownload = take();
  r.ProgramDownload = take();
  r.Information = text;
  return r;
}

std::optional<std::vector<std::uint32_t>> ParseVersion(const std::string& text) {
  std::vector<std::uint32_t> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string group = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Nine digits at most keep the number within 32 bits (999999999); the empty test refuses
    // "12..1" and "12.".
    if (group.empty() || group.size() > 9 ||
        !std::all_of(group.begin(), group.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    parts.push_back(static_cast<std::uint32_t>(std::stoul(group)));
    if (parts.size() > 6) return std::nullopt;
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

bool IsWebLink(const std::string& link) {
  const bool web = link.rfind("https://", 0) == 0 || link.rfind("http://", 0) == 0;
  return web && link.size() > 8 && std::none_of(link.begin(), link.end(), [](char c) {
           return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
         });
}

TUpdateCheckResult UpdateCheckFailed(const std::string& reason) {
  TUpdateCheckResult r;
  r.Outcome = TUpdateOutcome::Failed;
  r.Message = UpdateFailedText + reason;
  return r;
}

TUpdateCheckResult EvaluateUpdateReply(const std::string& body, const std::string& ownVersion) {
  TUpdateCheckResult r;
  r.Reply = SplitUpdateReply(body);
  // Equal texts are settled before parsing, so they match even where ParseVersion would return
  // none.
  if (r.Reply.Version == ownVersion) {
    r.Outcome = TUpdateOutcome::UpToDate;
    r.Message = UpToDateText;
    return r;
  }
  const auto theirs = ParseVersion(r.Reply.Version);
  const auto ours = ParseVersion(ownVersion);
  if (!theirs || !ours) return UpdateCheckFailed("(the reply holds no version)");
  // Missing groups count as zero: "12.1" equals "12.1.0".
  std::vector<std::uint32_t> a = *theirs, b = *ours;
  a.resize(std::max(a.size(), b.size()));
  b.resize(a.size());
  // Vectors compare group by group from the left: {12, 2, 0} is above {12, 1, 4} at the second
  // group.
  if (!(a > b)) {
    r.Outcome = TUpdateOutcome::UpToDate;
    r.Message = UpToDateText;
    return r;
  }
  r.Outcome = TUpdateOutcome::NewVersion;
  // The first three characters decide: against "12.1.4", "12.2" agrees in "12." and "13.0" does
  // not.
  r.OfferProgramFile = r.Reply.Version.compare(0, 3, ownVersion, 0, 3) == 0;
  return r;
}

} // namespace quelmar
