// Where the network-data routines report problems that the user must see at once (an error or
// warning box with an OK button). The desktop program installs the boxes; headless, a box
// becomes a line of the message log, so unattended runs never block.
#pragma once

#include <functional>
#include <string>

namespace quelmar {

// Shows text in an error box with an OK button (headless: appends it to the message log).
void ShowNetErrorBox(const std::string& text);
// Each setter returns the hook it replaces, so a caller can collect the texts for a while.
std::function<void(const std::string&)> SetNetErrorBoxHook(std::function<void(const std::string&)> hook);
// Shows text in a warning box with an OK button (headless: appends it to the message log).
void ShowNetWarningBox(const std::string& text);
std::function<void(const std::string&)> SetNetWarningBoxHook(std::function<void(const std::string&)> hook);

} // namespace quelmar
