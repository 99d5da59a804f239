// Data sources in the desktop program's project: of a project naming more of them than it loads,
// the desktop loads kMaxProjectDocuments, each window's source list is filled once for them all
// (not once per source), and the project's save keeps naming every one, also after a source was
// removed.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>

#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "project/solver_section_link.h"

namespace quelmar {
namespace {

class DataSourcesProjectTest : public DesktopTest {
protected:
  std::vector<WindowInstaller> Installers() const override {
    return {InstallChartsWindows, InstallNetdataWindows};
  }
};

// The "//CMDLOADDATA=" names a saved project holds, in its order.
std::vector<std::string> NamedSources(const std::string& project) {
  std::string text;
  EXPECT_EQ(ReadFileBytes(project, text), 0);
  std::vector<std::string> names;
  const std::string key = "\r\n//CMDLOADDATA=";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    names.push_back(text.substr(from, text.find("\r\n", from) - from));
  }
  return names;
}

TEST_F(DataSourcesProjectTest, ManySourcesLoadUpToTheBoundFillEachListOnceAndStayNamed) {
  const std::string project = CopyExample("microstrip_through");
  std::vector<std::string> named;
  std::string lines;
  for (std::size_t i = 0; i < kMaxProjectDocuments + 3; ++i) {
    named.push_back(folder_.Path() + "m" + std::to_string(i) + ".s2p");
    ASSERT_EQ(SaveFileAtomically(named.back(), "# GHz S RI R 50\n1 0.1 0 0.9 0 0.9 0 0.1 0\n"), 0);
    lines += "//CMDLOADDATA=" + named.back() + "\r\n";
  }
  std::string text;
  ASSERT_EQ(ReadFileBytes(project, text), 0);
  ASSERT_EQ(SaveFileAtomically(project, text + lines), 0);

  // The differential window lives through the open: every item its source list gets is counted.
  QComboBox* differential = nullptr;
  for (QComboBox* box : frame_.Window("TFmDifferentialCreator")->findChildren<QComboBox*>("CDataSource"))
    differential = box;
  ASSERT_NE(differential, nullptr);
  int items = 0;
  QObject::connect(differential->model(), &QAbstractItemModel::rowsInserted,
                   [&items](const QModelIndex&, int first, int last) { items += last - first + 1; });
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(ToolBOpenClick(project));

  const std::vector<std::string> loaded(named.begin(), named.begin() + kMaxProjectDocuments);
  EXPECT_EQ(FmDataBrowser.SourceNames(), loaded);
  std::vector<std::string> listed{"Current EM Simulation"};
  listed.insert(listed.end(), loaded.begin(), loaded.end());
  EXPECT_EQ(FmDataBrowser.First(TDocumentKind::RectPlot)->SourceItems(), listed);
  ASSERT_EQ(differential->count(), static_cast<int>(listed.size()));
  EXPECT_EQ(differential->itemText(static_cast<int>(listed.size()) - 1).toStdString(), listed.back());
  // Filled at most a few times over for the open (by source: thousands of items).
  EXPECT_LE(items, 3 * static_cast<int>(listed.size()));
  std::size_t logged = 0;
  for (int i = 0; i < FmEvents.Memo1.Lines.Count(); ++i)
    logged += FmEvents.Memo1.Lines[i].find("\"//CMDLOADDATA=\"") != std::string::npos;
  EXPECT_EQ(logged, 1u);

  // Saved, the project names every source; with one removed, all the others.
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(NamedSources(project), named);
  FmDataBrowser.Selected = FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children.front().get();
  FmDataBrowser.NoRemovalPrompt = true;
  FmDataBrowser.RemoveDataSource1Click();
  FmDataBrowser.NoRemovalPrompt = false;
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(NamedSources(project), std::vector<std::string>(named.begin() + 1, named.end()));
}

} // namespace
} // namespace quelmar
