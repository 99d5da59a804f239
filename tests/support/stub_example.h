// The open-stub example opened from a private copy, with the stub's length tied to the project
// variable L [mm]. The including target defines QUELMAR_EXAMPLES (the examples folder) and links
// the design and app core libraries.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "design/variables_sheet.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "project/project_commands.h"

namespace quelmar {

// Copies the example into folder, opens it and sets L = lengthMm. Returns the stub (the shape
// that hangs below the line, 5.25 mm long along z in the file), nullptr when something failed.
inline TMyShape* OpenStubExample(const std::filesystem::path& folder, double lengthMm) {
  const std::string project = (folder / "open_stub_notch.kvx").string();
  std::error_code ec;
  std::filesystem::copy_file(QUELMAR_EXAMPLES "/open_stub_notch.kvx", project,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || !OpenFile(project)) return nullptr;
  TMyShape* stub = nullptr;
  for (const auto& s : ListaOggetti)
    if (std::abs(s->Dimz - 5.25e-3) < 1e-9) stub = s.get();
  if (stub == nullptr) return nullptr;
  stub->DimzExp = "L";
  VariablesSheet.SetRows({"L=" + std::to_string(lengthMm)});
  VariablesSheet.BUpdateClick();
  return stub;
}

} // namespace quelmar
