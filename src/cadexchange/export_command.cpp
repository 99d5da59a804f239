/*
 * Takes an export from the chosen name to the written file, asking before an overwrite and then
 * for the options; a cancel at either point returns an empty name and writes nothing.
 */
#include "cadexchange/cad_translation.h"
#include "cadexchange/exchange_dialogs.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::string ExportFileName(const std::string& chosen, TExportFilter filter) {
  // An extension already typed is kept even when it differs from the filter, which alone decides
  // the format written.
  if (!ExtractFileExt(chosen).empty()) return chosen;
  return chosen + (filter == TExportFilter::GDSII ? ".GDS" : ".DXF");
}

std::string Export1Click(const std::string& chosen, TExportFilter filter) {
  const std::string name = ExportFileName(chosen, filter);
  if (FileExists(name) && !SameFileName(name, ProjectFileName) &&
      MessageDlg("File " + name + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) != mrOk)
    return {};
  const bool gds = filter == TExportFilter::GDSII;
  FmDialogExportDXF.Prepare(!gds);
  if (FmDialogExportDXF.ShowModalResult() != mrOk) return {};
  if (gds)
    ExportGDSFile(name);
  else
    ExportDXFFile(name);
  return name;
}

} // namespace quelmar
