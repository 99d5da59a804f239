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
  void LoadFromFile(const std::string& desName);
  // The text of a description file's bytes (RTF, HTML or plain), as LoadFromFile takes them.
  void LoadFromBytes(std::string bytes);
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
