#include "app/description_window.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/confined_path.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFormDescription FormDescription;

namespace {

constexpr std::uint64_t kMaxDescriptionBytes = 64ull << 20;

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252 0x80..0x9F; the rest of the upper half is Latin-1.
std::uint32_t Cp1252(unsigned char b) {
  static const std::uint16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                         0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
}

bool IsDestination(const std::string& word) {
  static const char* const skipped[] = {"fonttbl",
                                        "colortbl",
                                        "stylesheet",
                                        "info",
                                        "pict",
                                        "header",
                                        "footer",
                                        "object",
                                        "themedata",
                                        "listtable",
                                        "listoverridetable",
                                        "generator",
                                        "latentstyles",
                                        "datastore"};
  for (const char* s : skipped)
    if (word == s) return true;
  return false;
}

// The bytes of the UTF-8 character that `lead` starts (1 for a byte that starts none).
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  return lead >= 0xC0 ? 2 : 1;
}

// The bytes of the line end at `i` as the plain-text editor reads it (0: none there): it starts a
// paragraph at LF, CR, CR LF, U+2029 and the frame marks U+FDD0 and U+FDD1, and a line at U+2028.
std::size_t EditorLineEndAt(const std::string& text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c == '\n') return 1;
  if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
  if (c != 0xE2 && c != 0xEF) return 0;
  for (const char* end : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"})
    if (text.compare(i, 3, end) == 0) return 3;
  return 0;
}

// The text as the editor lays it out, one line per LF: every line end the editor knows becomes
// LF here, so that counting LFs counts its lines. A line longer than kMaxDescriptionLine bytes is
// broken into pieces of at most that length, each break before a character, not inside its bytes.
// Past maxBytes of it the text is not made: its beginning is all that is shown.
std::string ShownPlainText(const std::string& text, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size() + text.size() / kMaxDescriptionLine + 1, maxBytes + 4));
  std::size_t run = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n && out.size() <= maxBytes; ++i) {
    if (const std::size_t end = EditorLineEndAt(text, i); end > 0) {
      i += end - 1;
      out += '\n';
      run = 0;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    const bool continuation = (c & 0xC0) == 0x80;
    if (run + (continuation ? 1 : Utf8Length(c)) > kMaxDescriptionLine) {
      out += '\n';
      run = 0;
    }
    ++run;
    out += static_cast<char>(c);
  }
  return out;
}

// Where the text's line `count` ends (its size when it has no more lines).
std::size_t EndOfLine(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t line = 0; line < count; ++line) {
    at = text.find('\n', at);
    if (at == std::string::npos) return text.size();
    ++at;
  }
  return at - 1;
}

// Enough of a text to show its lines within kMaxDescriptionShownBytes, and to tell that more follow.
constexpr std::size_t kShownTextBytes = kMaxDescriptionShownBytes + kMaxDescriptionLine + 1;

} // namespace

std::string PlainDescriptionNotice(const std::string& reason) {
  return "The project description is shown as plain text: its rich text is " + reason;
}

std::string PartialDescriptionNotice(std::size_t lines) {
  return "The project description is shown up to its first " + std::to_string(lines) +
         " lines and cannot be edited here: its file keeps the rest";
}

std::string RtfToPlainText(const std::string& rtf, std::size_t maxBytes) {
  std::string out;
  // Text is mostly the source's bytes, one for one: grown byte by byte, a megabyte moves many times.
  out.reserve(std::min(rtf.size(), maxBytes) + 4);
  // Per group: whether its text is skipped, and how many characters follow a \uN (\ucN).
  struct Group {
    bool skip = false;
    int uc = 1;
  };
  std::vector<Group> groups{Group{}};
  int pendingSkip = 0; // replacement characters still to drop after a \uN
  const std::size_t n = rtf.size();
  std::size_t i = 0;
  const auto emit = [&](std::uint32_t cp) {
    if (pendingSkip > 0) {
      --pendingSkip;
      return;
    }
    if (!groups.back().skip) AppendUtf8(out, cp);
  };
  while (i < n && out.size() <= maxBytes) {
    const char c = rtf[i];
    if (c == '{') {
      if (groups.size() > 10000) break; // hostile nesting
      groups.push_back(groups.back());
      ++i;
    } else if (c == '}') {
      groups.pop_back();
      if (groups.empty()) break;
      ++i;
    } else if (c == '\\') {
      ++i;
      if (i >= n) break;
      const char d = rtf[i];
      if (std::isalpha(static_cast<unsigned char>(d))) {
        std::string word;
        while (i < n && std::isalpha(static_cast<unsigned char>(rtf[i])) && word.size() < 32)
          word += rtf[i++];
        bool hasNumber = false;
        long number = 0;
        bool negative = false;
        if (i < n && rtf[i] == '-') {
          negative = true;
          ++i;
        }
        while (i < n && std::isdigit(static_cast<unsigned char>(rtf[i]))) {
          hasNumber = true;
          if (number < 1000000) number = number * 10 + (rtf[i] - '0');
          ++i;
        }
        if (negative) number = -number;
        if (i < n && rtf[i] == ' ') ++i; // the delimiter belongs to the control word
        if (word == "par" || word == "line") {
          emit('\n');
        } else if (word == "tab") {
          emit('\t');
        } else if (word == "uc" && hasNumber) {
          groups.back().uc = static_cast<int>(std::max(0L, number));
        } else if (word == "u" && hasNumber) {
          const long cp = number < 0 ? number + 65536 : number;
          emit(cp > 0 && cp < 0x110000 ? static_cast<std::uint32_t>(cp) : 0xFFFD);
          pendingSkip = groups.back().uc;
        } else if (IsDestination(word)) {
          groups.back().skip = true;
        }
      } else if (d == '\'') {
        if (i + 2 < n + 0 && std::isxdigit(static_cast<unsigned char>(rtf[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rtf[i + 2]))) {
          emit(Cp1252(static_cast<unsigned char>(std::stoi(rtf.substr(i + 1, 2), nullptr, 16))));
          i += 3;
        } else {
          ++i;
        }
      } else if (d == '*') {
        groups.back().skip = true; // an optional destination this reader does not know
        ++i;
      } else if (d == '\\' || d == '{' || d == '}') {
        emit(static_cast<unsigned char>(d));
        ++i;
      } else if (d == '~') {
        emit(0xA0);
        ++i;
      } else if (d == '\n' || d == '\r') {
        emit('\n');
        ++i;
      } else {
        ++i; // \- \_ and other symbols carry no text worth keeping
      }
    } else if (c == '\r' || c == '\n') {
      ++i; // line ends in RTF source are not text
    } else if (static_cast<unsigned char>(c) < 0x80 && pendingSkip == 0) {
      // A run of plain ASCII text goes in at once (to the byte the loop would stop after), or is
      // skipped at once: a megabyte of it costs one copy, not a call per byte.
      std::size_t end = i + 1;
      while (end < n && static_cast<unsigned char>(rtf[end]) < 0x80 && rtf[end] != '{' && rtf[end] != '}' &&
             rtf[end] != '\\' && rtf[end] != '\r' && rtf[end] != '\n')
        ++end;
      if (!groups.back().skip) {
        const std::size_t room = maxBytes - out.size(); // the loop runs while out.size() <= maxBytes
        out.append(rtf, i, std::min(end - i, room < n ? room + 1 : n));
      }
      i = end;
    } else {
      emit(static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c)
                                                : Cp1252(static_cast<unsigned char>(c)));
      ++i;
    }
  }
  // The rich-text editor ends every document with a paragraph mark.
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

void TFormDescription::SetText(std::string html) {
  if (Partial) return;
  RichEdit1 = std::move(html);
  Format = TDescriptionFormat::Html;
  loaded_.clear();
}

void TFormDescription::StartPictures() {
  picturePixels_ = 0;
  picturesRefused_ = false;
}

bool TFormDescription::TakePicturePixels(const std::string& source, std::uint64_t width,
                                         std::uint64_t height) {
  // A side beyond a page's lays the text out as far as a length beyond it would.
  const auto side = static_cast<std::uint64_t>(kMaxRichDescriptionLength);
  if (width > side || height > side) {
    LogAdd("The project description's picture " + source + " is larger than pages can show (" +
           std::to_string(width) + " x " + std::to_string(height) + " pixels): it is shown as missing");
    return false;
  }
  const std::uint64_t left = MaxPicturePixels - std::min(picturePixels_, MaxPicturePixels);
  // Sides below 2^31 (as any picture's are) keep the product from overflowing.
  if (width < (1ull << 31) && height < (1ull << 31) && width * height <= left) {
    picturePixels_ += width * height;
    return true;
  }
  if (!picturesRefused_)
    LogAdd("The project description's pictures are shown up to " + std::to_string(MaxPicturePixels) +
           " pixels in all: " + source + " and the pictures beyond are shown as missing");
  picturesRefused_ = true;
  return false;
}

void TFormDescription::Clear() {
  StartPictures();
  RichEdit1.clear();
  Format = TDescriptionFormat::Plain;
  Partial = false;
  loaded_.clear();
  if (Changed) Changed();
}

void TFormDescription::Save1Click() {
  SaveToFile(ChangeFileExt(ProjectFileName, ".des"));
}

void TFormDescription::SaveToFile(const std::string& desName) const {
  // No description, no file: a project without one gets no empty ".des" beside it, and one that
  // could not be read is never replaced by nothing.
  const std::string& text = loaded_.empty() ? RichEdit1 : loaded_;
  if (text.empty()) return;
  if (const int code = SaveFileAtomically(desName, text); code != 0)
    throw std::runtime_error(IOErrorMessage(code) + ": " + desName);
}

std::string TFormDescription::LoadFromFile(const std::string& desName) {
  std::string bytes;
  if (const int code = ReadFileBytes(desName, bytes, kMaxDescriptionBytes); code != 0)
    throw std::runtime_error(IOErrorMessage(code) + ": " + desName);
  return LoadFromBytes(std::move(bytes));
}

std::string TFormDescription::LoadFromBytes(std::string bytes) {
  loaded_.clear();
  Partial = false;
  StartPictures();
  std::string beyond;
  if (bytes.compare(0, 5, "{\\rtf") == 0) {
    // An RTF paragraph becomes one line of text, however long.
    RichEdit1 = ShownPlainText(RtfToPlainText(bytes, kShownTextBytes), kShownTextBytes);
    loaded_ = std::move(bytes);
    Format = TDescriptionFormat::Plain;
  } else if ((bytes.find("<html") != std::string::npos ||
              bytes.find("<!DOCTYPE HTML") != std::string::npos) &&
             (beyond = RichTextBeyondLimits(bytes)).empty()) {
    RichEdit1 = std::move(bytes);
    Format = TDescriptionFormat::Html;
  } else {
    RichEdit1 = ShownPlainText(bytes, kShownTextBytes);
    if (RichEdit1 != bytes) loaded_ = std::move(bytes);
    Format = TDescriptionFormat::Plain;
  }
  std::string notice = beyond.empty() ? beyond : PlainDescriptionNotice(beyond);
  if (Format == TDescriptionFormat::Plain) {
    std::size_t end = EndOfLine(RichEdit1, kMaxDescriptionShownLines);
    // Lines are at most kMaxDescriptionLine bytes: one ends within the bytes shown.
    if (end > kMaxDescriptionShownBytes) end = RichEdit1.rfind('\n', kMaxDescriptionShownBytes);
    if (end != std::string::npos && end + 1 < RichEdit1.size()) {
      if (loaded_.empty()) loaded_ = RichEdit1;
      RichEdit1.resize(end);
      Partial = true;
      const auto lines = static_cast<std::size_t>(std::count(RichEdit1.begin(), RichEdit1.end(), '\n')) + 1;
      notice += (notice.empty() ? "" : "; ") + PartialDescriptionNotice(lines);
    }
  }
  if (Changed) Changed();
  return notice;
}

int ReadDescriptionImage(const std::string& projectFile, const std::string& source, std::string& bytes) {
  bytes.clear();
  if (projectFile.empty() || SameFileName(ExtractFileName(projectFile), kUntitledProject))
    return IoCode::kAccessDenied;
  const TConfinedFolder folder(ExtractFileDir(ExpandFileName(projectFile)));
  const auto relative = folder.Beneath(source);
  if (!folder.IsOpen() || !relative) return IoCode::kAccessDenied;
  return folder.Read(*relative, bytes, kMaxDescriptionImageBytes);
}

int TFormDescription::LoadImage(const std::string& source, std::string& bytes) const {
  return ReadDescriptionImage(ProjectFileName, source, bytes);
}

void LoadProjectDescription(const std::string& desName) {
  try {
    if (const std::string notice = FormDescription.LoadFromFile(desName); !notice.empty())
      LogAdd(notice + " (" + desName + ")");
  } catch (const std::exception& e) {
    LogAdd(std::string("Error: ") + e.what());
  }
}

bool SaveProjectDescription(const std::string& desName) {
  try {
    FormDescription.SaveToFile(desName);
    return true;
  } catch (const std::exception& e) {
    LogAdd(std::string("Error: ") + e.what());
    return false;
  }
}

} // namespace quelmar
