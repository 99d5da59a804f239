/*
 * Edits the list of user measurements and passes it to the x-y charts and to a config file.
 * FormCreate loads the file and hands the list to the charts that are open. The add, delete and
 * clear handlers change ListCustomMeas alone, and BOkClick then passes the result on. List indices
 * are positions in ListCustomMeas, so replacing or shortening the list also resets the selection.
 */
#include "netdata/meas_editor_window.h"

#include <algorithm>
#include <stdexcept>

#include "netdata/data_browser.h"
#include "platform/config.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"

namespace quelmar {

TFmMeasEditor FmMeasEditor;

std::string MeasurementExpression(const std::string& definition) {
  const std::size_t colon = definition.find(':');
  // Only the first colon separates: "A:B:C" gives "B:C".
  return colon == std::string::npos ? definition : definition.substr(colon + 1);
}

void TFmMeasEditor::FormCreate() {
  CustomMeasParser.ClearVariables();
  LoadMeasurements();
  UpdateMeasurements();
}

void TFmMeasEditor::LoadMeasurements() {
  const std::optional<std::string> file = FindConfigFile(CustomMeasFileName);
  if (!file) return;
  PascalTextReader in = PascalTextReader::OpenFile(*file);
  // Lines are gathered aside, so a read error halfway leaves the present list untouched.
  std::vector<std::string> lines;
  while (!in.Eof())
    lines.push_back(in.ReadLine());
  if (in.IOResult() != 0) return; // an unreadable file is as good as none
  ListCustomMeas = std::move(lines);
  ListSelection.clear();
  ListItemIndex = -1;
  BDeleteEnabled = false;
  Notify();
}

void TFmMeasEditor::SaveMeasurements() const {
  // If the folder cannot be made, no write is tried and its code goes into the exception below.
  int code = EnsureConfigFolder();
  if (code == 0) {
    PascalTextWriter out;
    for (const std::string& line : ListCustomMeas)
      out.Writeln(line);
    code = out.SaveTo(ConfigFilePath(CustomMeasFileName));
  }
  if (code != 0) throw std::runtime_error(IOErrorMessage(code));
}

void TFmMeasEditor::UpdateMeasurements() const {
  for (const auto& chart : FmDataBrowser.List(TDocumentKind::RectPlot))
    chart->SetCustomMeasurements(ListCustomMeas);
}

void TFmMeasEditor::ListCustomMeasClick() {
  if (ListSelection.empty() || ListItemIndex < 0 ||
      ListItemIndex >= static_cast<int>(ListCustomMeas.size())) {
    BDeleteEnabled = false;
    Notify();
    return;
  }
  BDeleteEnabled = true;
  ListHint = ListCustomMeas[static_cast<std::size_t>(ListItemIndex)];
  // Only the expression is copied back. EIdentifier keeps its text, so a following Add uses the
  // name standing there.
  EExpression = MeasurementExpression(ListHint);
  Notify();
}

void TFmMeasEditor::BAddClick() {
  const std::string line = EIdentifier + ":" + EExpression;
  // Whole lines are compared, so one identifier may occur again with a different expression.
  const bool known = std::any_of(ListCustomMeas.begin(), ListCustomMeas.end(),
                                 [&](const std::string& l) { return SameLogLine(l, line); });
  if (known)
    MessageDlg(DuplicateMeasurementMessage, mtError, {mbOK}, 0);
  else
    ListCustomMeas.push_back(line);
  Notify();
}

void TFmMeasEditor::BDeleteClick() {
  std::vector<int> going = ListSelection;
  // Erasing from the highest index down keeps the remaining indices valid: with 1 and 3 selected,
  // removing 3 first leaves entry 1 in place.
  std::sort(going.rbegin(), going.rend());
  for (int k : going)
    if (k >= 0 && k < static_cast<int>(ListCustomMeas.size()))
      ListCustomMeas.erase(ListCustomMeas.begin() + k);
  ListSelection.clear();
  ListItemIndex = -1;
  BDeleteEnabled = false;
  Notify();
}

void TFmMeasEditor::BClearClick() {
  ListCustomMeas.clear();
  ListSelection.clear();
  ListItemIndex = -1;
  BDeleteEnabled = false;
  Notify();
}

bool TFmMeasEditor::BOkClick() {
  // The charts are updated first, so they already hold the new list if the save throws.
  UpdateMeasurements();
  SaveMeasurements();
  return true;
}

} // namespace quelmar
