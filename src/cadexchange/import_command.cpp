/*
 * Fills in a missing extension for an import, preferring the name FindSideFile finds, then the
 * bare name if it exists, else the extended name.
 */
#include "cadexchange/cad_translation.h"
#include "platform/files.h"

namespace quelmar {

std::string ImportFileName(const std::string& chosen, TImportFilter filter) {
  if (!ExtractFileExt(chosen).empty()) return chosen;
  const char* ext = filter == TImportFilter::GDSII ? ".GDS" : filter == TImportFilter::BMP ? ".BMP" : ".DXF";
  const std::string named = chosen + ext;
  if (const auto there = FindSideFile(named)) return *there;
  return FileExists(chosen) ? chosen : named;
}

} // namespace quelmar
