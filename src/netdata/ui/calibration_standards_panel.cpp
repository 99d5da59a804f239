/*
 * Adapts model-side file filters and standards to Qt widgets. StandardFileChooser returns a
 * callable that runs the dialog when a file name is asked for and gives nullopt on cancel;
 * BindStandard links a standard's box and menu entry to one load action.
 */
#include "netdata/ui/calibration_standards_panel.h"

#include <QCheckBox>
#include <QFileDialog>

#include "frame/ui/model_binding.h"
#include "frame/ui/project_folder_path.h"

namespace quelmar {

std::string QtNameFilter(const std::string& delphiFilter) {
  const std::size_t bar = delphiFilter.find('|');
  if (bar == std::string::npos) return delphiFilter;
  std::string patterns = delphiFilter.substr(bar + 1);
  std::string out;
  // Only the semicolon is dropped, so the blank after it has to be present to separate the
  // patterns.
  for (char c : patterns)
    if (c != ';') out += c;
  return delphiFilter.substr(0, bar) + " (" + out + ")";
}

TFileChooser StandardFileChooser(QWidget* parent, bool save, const std::string& filter,
                                 const std::string& defaultExt) {
  // filter and defaultExt are held by reference; both strings must outlive the returned chooser.
  return [parent, save, &filter, &defaultExt](const std::string& initial) -> std::optional<std::string> {
    QFileDialog dialog(parent, save ? "Save" : "Open", InProjectFolder(initial),
                       QString::fromStdString(QtNameFilter(filter)));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
    if (!defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(defaultExt));
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
  };
}

void BindStandard(ModelBinding& binding, QCheckBox* box, QAction* entry, std::function<bool()> state,
                  std::function<void()> load) {
  // load is copied here, before the next line moves it; the box's new state is ignored.
  binding.Check(box, std::move(state), [load](bool) { load(); });
  if (entry) binding.Trigger(entry, std::move(load));
}

} // namespace quelmar
