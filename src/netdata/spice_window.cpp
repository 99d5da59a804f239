#include "netdata/spice_window.h"

#include <stdexcept>

#include "netdata/source_choice.h"
#include "netdata/spice_model.h"
#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmSpiceDialog::TFmSpiceDialog() : SourceItems{"Current EM Simulation"} {}

void TFmSpiceDialog::SetText(const std::string& text) {
  Memo1 = text;
  CircuitModified = true;
  Notify();
}

void TFmSpiceDialog::CDataSourceChange(int item) {
  CDataSource = item;
  CkDeEmbEnabled = DeembedBoxUsable(item);
  Notify();
}

void TFmSpiceDialog::StayonTop1Click() {
  StayOnTop = !StayOnTop;
  CDataSource = 0;
  Notify();
}

void TFmSpiceDialog::EstraiFoster() {
  const TChosenData data = ChosenSourceData(CDataSource, CkDeEmbChecked);
  if (!data.Available) {
    // Results the window may still show, computed before the structure changed, are no model's.
    if (data.OutOfDate)
      MessageDlg(ResultsOutOfDateText, mtInformation, {mbOK}, 0);
    else if (CDataSource == 0)
      MessageDlg("No data available for model extraction", mtWarning, {mbOK}, 0);
    return;
  }
  if (NetdataServices.FitWithoutSvd) NoSvd = NetdataServices.FitWithoutSvd();
  std::vector<std::string> lines;
  const std::string model = ChangeFileExt(ExtractFileName(ProjectFileName), "");
  ExtractFosterModel(*data.Matrices, *data.Frequencies, data.Ports, model, lines, NoSvd);
  // An interpolation of many points can be exact on paper and still beyond double precision
  // (element values over 27 decades, half of them negative): the written netlist is evaluated
  // as a simulator would, and what it misses is told beside it and in the log.
  if (lines.size() > 1 && lines.back() == ".ENDS") {
    const TSpiceModelCheck check = CheckSpiceModel(lines, *data.Matrices, *data.Frequencies, data.Ports);
    const std::string who = Caption.empty() ? "SPICE model " + model : Caption;
    for (const std::string& line : SpiceModelCheckLines(check)) {
      lines.push_back(line);
      LogAdd(who + ": " + line.substr(2));
    }
  }
  // Successive extractions accumulate.
  std::string text = Memo1;
  for (const std::string& line : lines) {
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += line;
  }
  SetText(text);
}

void TFmSpiceDialog::Save1Click(const TFileChooser& choose) {
  const std::string initial = ChangeFileExt(ExtractFileName(ProjectFileName), "");
  std::optional<std::string> chosen = choose ? choose(initial) : std::nullopt;
  if (!chosen) return; // nothing written: the text stays marked as not saved
  std::string file = *chosen;
  if (ExtractFileExt(file).empty()) file += ".cir";
  // The project file is never replaced by a netlist; any other file only after the question.
  if (!ProjectFileName.empty() && SameFileName(ExpandFileName(file), ExpandFileName(ProjectFileName))) {
    MessageDlg("File " + file + " is the project file: the model was not saved", mtError, {mbOK}, 0);
    return;
  }
  if (FileExists(file) &&
      MessageDlg("File " + file + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) != mrOk)
    return;
  PascalTextWriter out;
  std::string line;
  for (char c : Memo1 + "\n") {
    if (c == '\n') {
      out.Writeln(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  const int code = out.SaveTo(file);
  if (code != 0) throw std::runtime_error(IOErrorMessage(code));
  CircuitModified = false;
  if (SetNodeText) SetNodeText(ChangeFileExt(ExtractFileName(file), ""));
  Notify();
}

} // namespace quelmar
