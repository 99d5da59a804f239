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

namespace quelmar {

enum class TDescriptionFormat { Plain, Html };

struct TFormDescription {
  // The text of RichEdit1 in `Format`.
  std::string RichEdit1;
  TDescriptionFormat Format = TDescriptionFormat::Plain;
  // The user's edit: the window's document as HTML.
  void SetText(std::string html);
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

private:
  std::string loaded_; // the file as read, written back while the text is unedited
};
extern TFormDescription FormDescription;

// The text of an RTF document: control words dropped, \par and \line as line breaks, \'hh as
// the byte (Windows-1252 bytes come out as their UTF-8 characters), \uN as UTF-8 with its
// replacement skipped, destination groups (fonts, colours, styles, pictures, "\*") skipped.
// Never throws; unbalanced braces end the text.
std::string RtfToPlainText(const std::string& rtf);

// Rich text from a file reaches the text layout only within these bounds: the layout's cost grows
// faster than the text for nesting (tables inside tables most of all: ten deep take a tenth of a
// second each, thousands nested take minutes and then overflow its stack), for table cells and for
// pictures (each one loaded lays the document out again). Far above what the editor writes.
inline constexpr std::size_t kMaxRichDescriptionBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxRichDescriptionNesting = 32;
inline constexpr std::size_t kMaxRichDescriptionElements = 20000;
inline constexpr std::size_t kMaxRichDescriptionTableNesting = 4;
inline constexpr std::size_t kMaxRichDescriptionCells = 2000;
inline constexpr std::size_t kMaxRichDescriptionPictures = 1000;
// Why HTML is beyond those bounds ("" when within): a start tag counts as an element, one left
// open nests what follows (an end tag closes up to its own start tag; void and self-closed
// elements nest nothing); comments, declarations and processing instructions are skipped.
std::string RichTextBeyondLimits(const std::string& html);
// Text shown as plain text is laid out line by line: a line longer than this is shown broken
// into pieces of this length (the file keeps it whole until the text is edited).
inline constexpr std::size_t kMaxDescriptionLine = 4096;
// The message a description beyond the bounds is shown with.
std::string PlainDescriptionNotice(const std::string& reason);

// A description is outside input: its rich text loads no resource but the pictures it names
// inside the project's folder (relative names, or absolute ones within it), regular files of at
// most kMaxDescriptionImageBytes reached without a link. A FIFO, a device, a folder, a file
// elsewhere or an untitled project's picture gives an I/O result code instead of its bytes.
inline constexpr std::uint64_t kMaxDescriptionImageBytes = 16ull << 20;
int ReadDescriptionImage(const std::string& projectFile, const std::string& source, std::string& bytes);

// The project reader's and writer's description beside the project, through FormDescription;
// failures go to the message log and leave the project's own save alone.
void LoadProjectDescription(const std::string& desName);
bool SaveProjectDescription(const std::string& desName); // whether it was written

} // namespace quelmar
