// The one place where the project file hands over to the solver-settings section that follows
// the layer names: the writer appends it, the reader reads it from the open project file, both
// with the values of other windows in ProjectSolverData. Failures are reported in FileErrorText.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "solver/settings_section.h"

namespace quelmar {

class PascalTextReader;
class PascalTextWriter;
class TProjectServices;
class TProjectWindows;

// Far above what a project holds; each opened document is a window of its own, or a data source
// in the list of every window that shows sources.
inline constexpr std::size_t kMaxProjectDocuments = 100;

// `windows` gives the interpolation window's values.
void WriteProjectSolverSection(PascalTextWriter& w, TProjectWindows& windows);
// The section's acoustic materials, loaded (their windows made and linked) ahead of the rest of
// the section that `r` starts: their variables may give layer values and the shapes' material
// values, which the project reader evaluates before it reads the section. The commands of the
// materials that opened nothing go to ReadProjectSolverSection, which keeps them.
struct TLoadedSectionMaterials {
  std::vector<TLoadCommand> Unopened;
};
TLoadedSectionMaterials LoadSectionAcousticMaterials(const PascalTextReader& r, const std::string& fileName,
                                                     TProjectServices& services);
// The windows' section host serves the section's load commands: the acoustic materials' first
// (`materials`, or loaded here first), the others once the section is read (also when it ends in
// an error: the commands before the fault ran); none gives a headless host. A layer's text that
// reads a variable (of the sheet, of a material, f) stays its expression. The interpolation
// window shows what was read.
void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, TProjectServices& services);
void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, TProjectServices& services,
                              TLoadedSectionMaterials materials);
// Runs the load commands the section reader recorded, in file order, through `host`: a document
// that is not where the project says is looked for beside the project file `fileName`; each
// missing or failed document gives one line in the message log. A document named twice by one
// kind of command, under any name of its file, is opened once. Of data sources, circuits,
// acoustic materials, scripts and media, a project
// opens at most kMaxProjectDocuments each: the commands of the others are kept unopened in
// data.UnopenedDocuments, with one line in the log for each kind. The command of a document that
// could not be opened (missing, too large, unreadable) is kept there too. A loaded calibration is the
// window's (checked, its file); one that failed is carried, so that the project keeps naming it
// while it is computed uncalibrated. Of the macro models, the last one named is read: each would
// replace the one before.
void RunLoadCommands(const std::string& fileName, SolverSectionData& data, SolverSectionHost& host);
// The acoustic materials a section names, each file looked for as its load command looks for it:
// the variables they define when loaded (with the values their links give them), and each file
// that cannot be read, with why. The section starts where `section` stands; nothing is loaded.
// The windows' section host reads the files; without one (or without material windows) no
// variable is known.
struct TSectionMaterials {
  std::vector<std::pair<std::string, double>> Parameters;
  std::vector<std::pair<std::string, std::string>> Unreadable; // file, why
};
TSectionMaterials SectionAcousticMaterials(const PascalTextReader& section, const std::string& fileName,
                                           TProjectWindows& windows);
// The project's "//CMDLOADWGCALIBRATION=": the calibration window loads the file; the error text.
std::string LoadProjectCalibration(const std::string& name);

} // namespace quelmar
