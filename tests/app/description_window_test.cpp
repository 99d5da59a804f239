#include "app/description_window.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "project/project_services.h"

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
  const auto saved = ProjectServices;
  InstallDescriptionServices();
  FormDescription.SetText("notes");
  EXPECT_TRUE(ProjectServices.SaveDescription(temp.Path("p.des")));
  EXPECT_FALSE(ProjectServices.SaveDescription(temp.Path("missing/folder/p.des")));
  ProjectServices.ClearDescription();
  EXPECT_EQ(FormDescription.RichEdit1, "");
  ProjectServices.LoadDescription(temp.Path("p.des"));
  EXPECT_EQ(FormDescription.RichEdit1, "notes");
  EXPECT_NO_THROW(ProjectServices.LoadDescription(temp.Path("absent.des")));
  FormDescription.Clear();
  ProjectServices = saved;
}

} // namespace
} // namespace quelmar
