// The save question of New and Reopen: Yes saves a named project under its name (the Save
// command, which asks for a name only when the project has none), where Open runs Save As.
#pragma once

#include <functional>
#include <string>

#include "project/project_commands.h"

namespace quelmar {

SavePromptResult AskSaveModifiedProjectUnderItsName(TProjectServices& services = ProgramProjectServices());

// Reopen's road through the Open command: its results question reads "...Load results from file?".
bool ReopenChosenProject(const std::string& name, const std::function<void()>& beforeSideFiles,
                         TProjectServices& services = ProgramProjectServices());

} // namespace quelmar
