// "Project Description": the project's free rich text, kept beside the project as "<name>.des".
// The program writes the description as HTML, which the rich-text editor reads back exactly
// (fonts, sizes, colours, styles). Description files written as RTF by earlier versions are still
// read: their text comes in as plain text, paragraphs kept, formatting dropped; until the text is
// edited, saving writes such a file back byte for byte, so opening and saving loses nothing.
// Failures to read or write throw std::runtime_error with the platform's file error text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/rich_text_lengths.h"
#include "app/rich_text_limits.h"

namespace quelmar {

enum class TDescriptionFormat { Plain, Html };

inline constexpr std::uint64_t kMaxDescriptionImageBytes = 16ull << 20;
// Far above a description's screenshots and drawings (a few million pixels each); each pixel
// takes four bytes once decoded.
inline constexpr std::uint64_t kMaxDescriptionPicturePixels = 64ull << 20;

struct TFormDescription {
  // The text of RichEdit1 in `Format`.
  std::string RichEdit1;
  TDescriptionFormat Format = TDescriptionFormat::Plain;
  // The user's edit: the window's document as HTML. Ignored while the text is shown in part.
  void SetText(std::string html);
  // Whether the text shows only the file's first kMaxDescriptionShownLines lines: it is then
  // read-only, and saving writes the file back as it was read.
  bool Partial = false;
  void Clear();
  bool Visible = true; // visible from its creation
  std::function<void()> Changed;

  // "&Save Description": to the project's file name with ".des".
  void Save1Click();
  void SaveToFile(const std::string& desName) const;
  std::string LoadFromFile(const std::string& desName); // as LoadFromBytes
  // The text of a description file's bytes (RTF, HTML or plain), as LoadFromFile takes them.
  // HTML beyond the rich-text limits below comes in as plain text (its bytes as they are, so an
  // unedited save writes the same file); the result then says why, else it is empty.
  std::string LoadFromBytes(std::string bytes);
  // A picture the text names, from the open project's folder (ReadDescriptionImage).
  int LoadImage(const std::string& source, std::string& bytes) const;
  // Pictures decode to width x height pixels whatever their file's size: the text's pictures
  // together may decode MaxPicturePixels, counted over every picture loaded since the text was
  // (one file named under many addresses counts each time). Takes a picture's pixels, read from
  // its header before it is decoded; false beyond, when it is to be shown as missing (the first
  // such picture of a text says so in the log). A picture with a side longer than
  // kMaxRichDescriptionLength is refused whatever its pixels (the log names it).
  std::uint64_t MaxPicturePixels = kMaxDescriptionPicturePixels;
  bool TakePicturePixels(const std::string& source, std::uint64_t width, std::uint64_t height);

private:
  void StartPictures();
  std::string loaded_;              // the file as read, written back while the text is unedited
  std::uint64_t picturePixels_ = 0; // taken by the pictures loaded since the text was
  bool picturesRefused_ = false;
};
extern TFormDescription FormDescription;

// The text of an RTF document: control words dropped, \par and \line as line breaks, \'hh as
// the byte (Windows-1252 bytes come out as their UTF-8 characters), \uN as UTF-8 with its
// replacement skipped, destination groups (fonts, colours, styles, pictures, "\*") skipped.
// Never throws; unbalanced braces end the text, and so does a text past maxBytes (its beginning
// is all a caller that shows part of it needs).
std::string RtfToPlainText(const std::string& rtf, std::size_t maxBytes = std::string::npos);

// Text shown as plain text (RTF's text, plain text, HTML beyond the limits) is laid out line by
// line, a line ending at LF, CR, CR LF, U+2028, U+2029, U+FDD0 or U+FDD1 (each shown as LF): one
// longer than this is shown broken into pieces of this length (the file keeps it whole until the
// text is edited). Past so many lines, or so many bytes, the editor takes seconds to take the text
// in (twenty megabytes of text took it six): only the first lines are shown.
inline constexpr std::size_t kMaxDescriptionLine = 1024;
inline constexpr std::size_t kMaxDescriptionShownLines = kMaxRichDescriptionLines;
inline constexpr std::size_t kMaxDescriptionShownBytes = std::size_t{8} << 20;
// The messages a description beyond the bounds is shown with; `lines` the lines shown.
std::string PlainDescriptionNotice(const std::string& reason);
std::string PartialDescriptionNotice(std::size_t lines = kMaxDescriptionShownLines);

// A description is outside input: its rich text loads no resource but the pictures it names
// inside the project's folder (relative names, or absolute ones within it), regular files of at
// most kMaxDescriptionImageBytes reached without a link. A FIFO, a device, a folder, a file
// elsewhere or an untitled project's picture gives an I/O result code instead of its bytes.
int ReadDescriptionImage(const std::string& projectFile, const std::string& source, std::string& bytes);

// The project reader's and writer's description beside the project, through FormDescription;
// failures go to the message log and leave the project's own save alone.
void LoadProjectDescription(const std::string& desName);
bool SaveProjectDescription(const std::string& desName); // whether it was written

} // namespace quelmar
