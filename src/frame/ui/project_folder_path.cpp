#include "frame/ui/project_folder_path.h"

#include "platform/files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

QString InProjectFolder(const std::string& name) {
  if (!name.empty() && name.front() == '/') return QString::fromStdString(name);
  // An untitled project is named in the folder it starts in as well.
  return QString::fromStdString(ExtractFilePath(ProjectFileName) + name);
}

} // namespace quelmar
