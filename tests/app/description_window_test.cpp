#include "app/description_window.h"
#include "app/program_project_services.h"
#include "hidden_tables.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/message_log.h"
#include "project/project_services.h"
#include "project/project_state.h"

namespace quelmar {
namespace {

std::string Read(const std::string& path) {
  std::string bytes;
  EXPECT_EQ(ReadFileBytes(path, bytes), 0) << path;
  return bytes;
}

TEST(ProjectDescription, HtmlAndPlainFilesRoundTripByteForByte) {
  TempFolder temp;
  const std::string html =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n<html><body><p><b>Filter</b> "
      "\xc2\xb5m \xe2\x82\xac</p></body></html>";
  for (const std::string& text : {html, std::string("two\nlines")}) {
    TFormDescription d;
    d.SetText(text);
    d.SaveToFile(temp.Path("a.des"));
    TFormDescription back;
    back.LoadFromFile(temp.Path("a.des"));
    EXPECT_EQ(back.RichEdit1, text);
    EXPECT_EQ(back.Format, text == html ? TDescriptionFormat::Html : TDescriptionFormat::Plain);
  }
}

TEST(ProjectDescription, RtfFilesOfEarlierVersionsAreReadAndKeptUntilEdited) {
  TempFolder temp;
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
      "{\\colortbl ;\\red128\\green0\\blue0;}\r\n"
      "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\cf1\\lang1040\\b\\f0\\fs20 Band"
      "\\b0 pass 2\\'b0 order \\{x\\}\\par\r\n"
      "\\u8364?10 \\\\ ok\\tab end\\par\r\n}\r\n";
  std::ofstream(temp.Path("old.des"), std::ios::binary) << rtf;
  TFormDescription d;
  d.LoadFromFile(temp.Path("old.des"));
  EXPECT_EQ(d.RichEdit1, "Bandpass 2\xc2\xb0 order {x}\n\xe2\x82\xac"
                         "10 \\ ok\tend");
  EXPECT_EQ(d.Format, TDescriptionFormat::Plain);
  // Opened and saved unedited: the formatting the reader cannot show is not lost.
  d.SaveToFile(temp.Path("copy.des"));
  EXPECT_EQ(Read(temp.Path("copy.des")), rtf);
  d.SetText("<html><body>new</body></html>");
  d.SaveToFile(temp.Path("copy.des"));
  EXPECT_EQ(Read(temp.Path("copy.des")), "<html><body>new</body></html>");
}

TEST(ProjectDescription, HostileRtfEndsCleanly) {
  for (const std::string& rtf :
       {std::string("{\\rtf1 {{{{{"), std::string("{\\rtf1 }}}}} after"), std::string("{\\rtf1 \\'z"),
        std::string("{\\rtf1 \\u-99999999999999 x\\"), std::string(20000, '{')})
    EXPECT_NO_THROW(RtfToPlainText(rtf));
  EXPECT_EQ(RtfToPlainText("{\\rtf1 a}}} b"), "a");
}

TEST(ProjectDescription, ProjectServicesLoadSaveAndClearWithoutThrowing) {
  TempFolder temp;
  TProgramProjectServices services;
  FormDescription.SetText("notes");
  EXPECT_TRUE(services.SaveDescription(temp.Path("p.des")));
  EXPECT_FALSE(services.SaveDescription(temp.Path("missing/folder/p.des")));
  services.ClearDescription();
  EXPECT_EQ(FormDescription.RichEdit1, "");
  services.LoadDescription(temp.Path("p.des"));
  EXPECT_EQ(FormDescription.RichEdit1, "notes");
  EXPECT_NO_THROW(services.LoadDescription(temp.Path("absent.des")));
  FormDescription.Clear();
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    out += piece;
  return out;
}

// HTML the text layout cannot take (nesting, elements, size beyond the program's bounds) comes in
// as plain text with a message, bytes unchanged; the editor's own HTML keeps its rich text. The
// bounds are checked in one pass over the bytes, before anything parses them.
TEST(ProjectDescription, HostileRichTextIsKeptAsPlainTextWithAMessage) {
  const std::string head = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n<html><body>";
  const std::string tail = "</body></html>";
  const std::string paragraph =
      "<p style=\" margin-top:0px; margin-bottom:0px;\"><span style=\" font-weight:700;\">Filter</span> "
      "<img src=\"pictures/layout.png\" /> a &lt; b</p>\n";
  const struct {
    const char* name;
    std::string html;
    const char* reason; // nullptr: kept as rich text
  } cases[] = {
      {"20,000 nested tables", head + Repeat("<table><tr><td>", 20000) + "x" + tail, "tables nested"},
      {"2,000 nested tables", head + Repeat("<table><tr><td>", 2000) + "x" + tail, "tables nested"},
      {"unclosed divisions", head + Repeat("<div>", 40) + tail, "nested elements"},
      {"200,000 missing pictures", head + Repeat("<img src=\"missing12345.png\">", 200000) + tail, "KB"},
      {"25,000 line breaks", head + Repeat("<br>", 25000) + tail, "elements"},
      {"1,001 missing pictures", head + Repeat("<img src=\"missing12345.png\">", 1001) + tail, "pictures"},
      {"tables nested 5 deep",
       head + Repeat("<table><tr><td>", 5) + "x" + Repeat("</td></tr></table>", 5) + tail, "tables nested"},
      {"a table of 50 by 50 cells",
       head + "<table>" + Repeat("<tr>" + Repeat("<td>x</td>", 50) + "</tr>", 50) + "</table>" + tail,
       "table cells"},
      {"oversized text", head + Repeat("<p>" + std::string(1000, 'a') + "</p>", 1100) + tail, "KB"},
      // Lengths the layout would spin on, in attributes, styles and style sheets, however written.
      {"cell padding of 2^31", head + "<table cellpadding=2147483647><tr><td>x</td></tr></table>" + tail,
       "pages can show"},
      {"cell spacing of 1e38", head + "<table cellspacing='1e38'><tr><td>x</td></tr></table>" + tail,
       "pages can show"},
      {"a styled cell's padding",
       head + "<table><tr><td style=\"padding: 1e38px\">x</td></tr></table>" + tail, "pages can show"},
      {"a style sheet's padding",
       head + "<style>td { PADDING:1E38PX }</style><table><tr><td>x</td></tr></table>" + tail,
       "pages can show"},
      {"a line height in inches", head + "<p style='line-height:100000in'>x</p>" + tail, "pages can show"},
      {"a font of a million points", head + "<p style=\"font-size:1000000pt\">x</p>" + tail,
       "pages can show"},
      {"a picture's width", head + "<img src=a.png width=\"1e9\">" + tail, "pages can show"},
      {"margins that add up", head + Repeat("<p style=\"margin-top:2000px\">x</p>", 5000) + tail,
       "pages can show"},
      {"a large font over a long text",
       head + "<div style='font-size:500px'>" + Repeat("<p>" + Repeat("word ", 100) + "</p>", 1000) + tail,
       "pages can show"},
      {"a length hidden by a character reference", head + "<p style='padding:&#49;e38px'>x</p>" + tail,
       "malformed"},
      {"an infinite padding", head + "<table cellpadding=inf><tr><td>x</td></tr></table>" + tail,
       "malformed"},
      // Text the layout takes minutes to break into lines.
      {"words within nobr", head + "<nobr>" + Repeat("word ", 190000) + "</nobr>" + tail, "a word of"},
      {"tags written as text", head + "<p>" + Repeat("&lt;b&gt;", 50000) + "</p>" + tail, "a word of"},
      // U+FDD0, U+FDD1 and U+2029 start a paragraph, however their reference is spelt.
      {"paragraph starts written as character references",
       head + Repeat("<p>" + Repeat("x &#xFDD0;x &#64977;x &#X2029;x &#+08233;", 1500) + "</p>", 4) + tail,
       "more than 20000 lines"},
      {"a paragraph of a megabyte", head + "<p>" + Repeat("a word ", 140000) + "</p>" + tail,
       "a paragraph of"},
      {"a full-width table of many cells",
       head + "<table width=\"100%\" border=\"1\" cellpadding=\"4\">" +
           Repeat("<tr>" + Repeat("<td>cell</td>", 10) + "</tr>", kMaxRichDescriptionCells / 10 - 1) +
           "</table>" + tail,
       nullptr},
      {"the editor's lengths",
       head +
           "<table border=\"1\" width=\"80%\" cellspacing=\"2\" cellpadding=\"4\"><tr><td "
           "style=\"padding:3px\">x</td></tr></table><p style=\"margin-top:12px; -qt-block-indent:3; "
           "text-indent:20px; "
           "line-height:150%; font-size:36pt; letter-spacing:2px\">x<img src=\"a.png\" width=\"640\" "
           "height=\"480\" /></p>" +
           Repeat(paragraph, 900) + tail,
       nullptr},
      {"the editor's own text", head + Repeat(paragraph, 500) + tail, nullptr},
      {"tables nested as deep as allowed, many times",
       head + Repeat(Repeat("<table><tr><td>", 4) + "x" + Repeat("</td></tr></table>", 4) + "\n", 100) + tail,
       nullptr},
      {"quotes, comments and void elements",
       head + "<!-- <div><div> --><p title='a>b' class=\"<div>\">" + Repeat("<br><hr/>", 100) + "</p>" + tail,
       nullptr},
  };
  TempFolder temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(temp.Path("p.des"), std::ios::binary) << c.html;
    FmEvents.Memo1.Lines.Clear();
    LoadProjectDescription(temp.Path("p.des"));
    if (!c.reason) {
      EXPECT_EQ(FormDescription.RichEdit1, c.html);
      EXPECT_EQ(FormDescription.Format, TDescriptionFormat::Html);
      EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 0);
      continue;
    }
    EXPECT_EQ(FormDescription.Format, TDescriptionFormat::Plain);
    // Shown as it is, its lines broken where they are too long to lay out.
    std::string shown = FormDescription.RichEdit1;
    std::size_t longest = 0, run = 0;
    for (const char ch : shown)
      longest = std::max(longest, run = ch == '\n' ? 0 : run + 1);
    EXPECT_LE(longest, kMaxDescriptionLine);
    std::erase(shown, '\n');
    std::string original = c.html;
    std::erase(original, '\n');
    EXPECT_EQ(shown, original);
    ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
    const std::string& line = FmEvents.Memo1.Lines[0];
    EXPECT_EQ(line.rfind("The project description is shown as plain text", 0), 0u) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    // Saved unedited, the file is written back as it was.
    FormDescription.SaveToFile(temp.Path("copy.des"));
    EXPECT_EQ(Read(temp.Path("copy.des")), c.html);
  }
  // Plain text of one long line is shown in lines the layout can take, and kept whole.
  const std::string line = Repeat("<img src=\"missing12345.png\">", 40000);
  TFormDescription plain;
  EXPECT_EQ(plain.LoadFromBytes(line), "");
  EXPECT_EQ(plain.Format, TDescriptionFormat::Plain);
  EXPECT_EQ(plain.RichEdit1.substr(0, kMaxDescriptionLine + 1), line.substr(0, kMaxDescriptionLine) + "\n");
  plain.SaveToFile(temp.Path("line.des"));
  EXPECT_EQ(Read(temp.Path("line.des")), line);
  FormDescription.Clear();
}

// Whatever its form, a description is shown in lines the editor lays out quickly: none longer
// than kMaxDescriptionLine bytes, broken between characters, never inside one's UTF-8 bytes. Its
// text is all there, and the file is written back as it was while the text is unedited.
TEST(ProjectDescription, TextOfEveryFormIsShownInLinesTheEditorTakes) {
  const std::string words = Repeat("a word ", 60000);
  // "e" with an acute accent, two bytes in UTF-8, after one byte: every break falls at an odd place.
  const std::string accents = "x" + Repeat("\xC3\xA9", 90000);
  const struct {
    const char* name;
    std::string bytes;
    std::string text; // the text shown, line ends aside
  } cases[] = {
      {"RTF of one paragraph", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + words + "\\par}", words},
      {"RTF of one paragraph of accents", "{\\rtf1\\ansi x" + Repeat("\\'e9", 90000) + "}", accents},
      {"RTF of one paragraph of \\u characters", "{\\rtf1\\ansi x" + Repeat("\\u233?", 90000) + "}", accents},
      {"plain text of one line of accents", accents, accents},
      {"plain text of one line", words, words},
  };
  TempFolder temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFormDescription d;
    EXPECT_EQ(d.LoadFromBytes(c.bytes), "");
    EXPECT_EQ(d.Format, TDescriptionFormat::Plain);
    EXPECT_FALSE(d.Partial);
    std::size_t run = 0, lines = 1;
    for (std::size_t i = 0; i < d.RichEdit1.size(); ++i) {
      const auto ch = static_cast<unsigned char>(d.RichEdit1[i]);
      if (ch == '\n') {
        run = 0;
        ++lines;
        continue;
      }
      ASSERT_LE(++run, kMaxDescriptionLine);
      ASSERT_FALSE(run == 1 && (ch & 0xC0) == 0x80) << "line " << lines << " starts inside a character";
    }
    EXPECT_GT(lines, 1u);
    std::string shown = d.RichEdit1;
    std::erase(shown, '\n');
    EXPECT_EQ(shown, c.text);
    d.SaveToFile(temp.Path("p.des"));
    EXPECT_EQ(Read(temp.Path("p.des")), c.bytes);
  }
}

// A description of more lines than the editor takes in quickly (an RTF file of earlier versions,
// plain text, HTML shown as plain text) shows its first lines, read-only, and says so; the file
// is written back whole, whatever edit reaches the text.
TEST(ProjectDescription, LongTextShowsItsFirstLinesAndKeepsTheFileWhole) {
  TempFolder temp;
  const std::size_t lines = kMaxDescriptionShownLines + 10;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"RTF", "{\\rtf1\\ansi " + Repeat("a paragraph\\par ", lines) + "}"},
      {"plain text", Repeat("a line\n", lines) + "the end"},
      {"HTML", "<html><body><pre>" + Repeat("a line\n", lines) + "</pre></body></html>"},
      // The editor starts a paragraph at CR, CR LF and U+2029 too.
      {"plain text of CR line ends", Repeat("a line\r", lines) + "the end"},
      {"plain text of CR LF line ends", Repeat("a line\r\n", lines) + "the end"},
      {"plain text of paragraph separators", Repeat("a line\xE2\x80\xA9", lines) + "the end"},
      // And at U+2028 (a line in its paragraph) and the frame marks U+FDD0 and U+FDD1.
      {"plain text of line separators", Repeat("a line\xE2\x80\xA8", lines) + "the end"},
      {"plain text of frame marks", Repeat("a line\xEF\xB7\x90"
                                           "a line\xEF\xB7\x91",
                                           lines / 2) +
                                        "the end"},
      {"RTF of line separators and frame marks",
       "{\\rtf1 " + Repeat("a line\\u8232?\\u-560?", lines / 2) + "}"},
      {"HTML of frame marks",
       "<html><body>" + Repeat("<p>" + Repeat("a line\xEF\xB7\x90", 5000) + "</p>", 5) + "</body></html>"},
      {"RTF of CR characters", "{\\rtf1 " + Repeat("a line\\'0d", lines) + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(temp.Path("p.des"), std::ios::binary) << c.bytes;
    FmEvents.Memo1.Lines.Clear();
    LoadProjectDescription(temp.Path("p.des"));
    EXPECT_EQ(FormDescription.Format, TDescriptionFormat::Plain);
    EXPECT_TRUE(FormDescription.Partial);
    EXPECT_EQ(static_cast<std::size_t>(
                  std::count(FormDescription.RichEdit1.begin(), FormDescription.RichEdit1.end(), '\n')),
              kMaxDescriptionShownLines - 1);
    ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
    EXPECT_NE(FmEvents.Memo1.Lines[0].find(PartialDescriptionNotice()), std::string::npos);
    FormDescription.SetText("<html><body>an edit</body></html>");
    FormDescription.SaveToFile(temp.Path("copy.des"));
    EXPECT_EQ(Read(temp.Path("copy.des")), c.bytes);
  }
  // Lines of the longest kind reach the bytes shown first: one paragraph of twelve megabytes.
  const std::string words = Repeat("a word ", (12u << 20) / 7);
  for (const std::string& bytes : {"{\\rtf1\\ansi " + words + "}", words}) {
    SCOPED_TRACE(bytes.substr(0, 6));
    std::ofstream(temp.Path("p.des"), std::ios::binary) << bytes;
    FmEvents.Memo1.Lines.Clear();
    LoadProjectDescription(temp.Path("p.des"));
    EXPECT_TRUE(FormDescription.Partial);
    EXPECT_LE(FormDescription.RichEdit1.size(), kMaxDescriptionShownBytes);
    EXPECT_GT(FormDescription.RichEdit1.size(), kMaxDescriptionShownBytes - kMaxDescriptionLine);
    EXPECT_EQ(words.compare(0, 1000, FormDescription.RichEdit1, 0, 1000), 0);
    const auto shownLines = static_cast<std::size_t>(std::count(FormDescription.RichEdit1.begin(),
                                                                FormDescription.RichEdit1.end(), '\n')) +
                            1;
    ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
    EXPECT_NE(FmEvents.Memo1.Lines[0].find(PartialDescriptionNotice(shownLines)), std::string::npos)
        << FmEvents.Memo1.Lines[0];
    FormDescription.SaveToFile(temp.Path("copy.des"));
    EXPECT_EQ(Read(temp.Path("copy.des")), bytes);
  }
  // A picture as tall as thousands of pages is refused as a length would be, whatever its pixels.
  TFormDescription pictures;
  EXPECT_TRUE(pictures.TakePicturePixels("screen.png", 1920, 1080));
  EXPECT_FALSE(pictures.TakePicturePixels("tall.png", 1, 60000000));
  EXPECT_TRUE(pictures.TakePicturePixels("screen.png", 1920, 1080));
  // As many lines as are shown are shown whole, and can be edited.
  TFormDescription shown;
  EXPECT_EQ(shown.LoadFromBytes(Repeat("a line\n", kMaxDescriptionShownLines)), "");
  EXPECT_FALSE(shown.Partial);
  FormDescription.Clear();
  EXPECT_FALSE(FormDescription.Partial);
}

// Tables hidden from a reading simpler than the editor's (quotes, names, implied and moved elements)
// are caught as the plain ones are: the text comes in as plain text, with its message in the log.
TEST(ProjectDescription, TablesHiddenFromASimplerReadingAreCaught) {
  TempFolder temp;
  for (const HiddenTables& c : HiddenTableCases()) {
    SCOPED_TRACE(c.name);
    std::ofstream(temp.Path("p.des"), std::ios::binary) << c.html;
    FmEvents.Memo1.Lines.Clear();
    LoadProjectDescription(temp.Path("p.des"));
    EXPECT_EQ(FormDescription.Format, TDescriptionFormat::Plain);
    ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
    const std::string& line = FmEvents.Memo1.Lines[0];
    EXPECT_EQ(line.rfind("The project description is shown as plain text", 0), 0u) << line;
  }
  FormDescription.Clear();
}

// The pictures a description names come only from the project's folder, as regular files under a
// size cap reached without a link; FIFOs and devices are refused at once, never read.
TEST(ProjectDescription, PicturesComeOnlyFromRegularFilesInTheProjectsFolder) {
  TempFolder temp;
  const std::filesystem::path root = temp.Dir();
  std::filesystem::create_directories(root / "project/pictures");
  std::filesystem::create_directories(root / "outside");
  std::ofstream(root / "project/pictures/a.png") << "PNG-INSIDE";
  std::ofstream(root / "outside/b.png") << "PNG-OUTSIDE";
  ASSERT_EQ(::mkfifo((root / "project/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", root / "project/zero");
  std::filesystem::create_symlink(root / "outside/b.png", root / "project/b.png");
  std::ofstream(root / "project/huge.png").close();
  std::filesystem::resize_file(root / "project/huge.png", kMaxDescriptionImageBytes + 1);
  const std::string project = (root / "project/p.kvx").string();
  const struct {
    std::string source;
    int code;
  } cases[] = {
      {"pictures/a.png", 0},
      {(root / "project/pictures/a.png").string(), 0},
      {"pictures/../pictures/a.png", 0},
      {"../outside/b.png", IoCode::kAccessDenied},
      {(root / "outside/b.png").string(), IoCode::kAccessDenied},
      {"b.png", IoCode::kAccessDenied},
      {"fifo", IoCode::kAccessDenied},
      {"zero", IoCode::kAccessDenied},
      {"/dev/zero", IoCode::kAccessDenied},
      {"pictures", IoCode::kAccessDenied},
      {"huge.png", IoCode::kFileTooLarge},
      {"missing.png", IoCode::kFileNotFound},
  };
  for (const auto& c : cases) {
    std::string bytes;
    EXPECT_EQ(ReadDescriptionImage(project, c.source, bytes), c.code) << c.source;
    EXPECT_EQ(bytes, c.code == 0 ? "PNG-INSIDE" : "") << c.source;
  }
  // An untitled project has no folder of its own.
  std::string bytes;
  EXPECT_EQ(ReadDescriptionImage((root / "project" / kUntitledProject).string(), "pictures/a.png", bytes),
            IoCode::kAccessDenied);
}

} // namespace
} // namespace quelmar
