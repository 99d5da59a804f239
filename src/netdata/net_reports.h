// Where the network-data routines report problems that the user must see at once (an error
// box with an OK button) and how they evaluate the reference-impedance expressions of ports.
// Both are hooks the desktop program installs; headless, an error box becomes a line of the
// message log, so unattended runs never block, and a missing evaluator raises.
#pragma once

#include <functional>
#include <string>

namespace quelmar {

// Shows text in an error box with an OK button (headless: appends it to the message log).
void ShowNetErrorBox(const std::string& text);
void SetNetErrorBoxHook(std::function<void(const std::string&)> hook);
// Shows text in a warning box with an OK button (headless: appends it to the message log).
void ShowNetWarningBox(const std::string& text);
void SetNetWarningBoxHook(std::function<void(const std::string&)> hook);

// Value of a port's impedance expression with the parser's variable "f" set to fHz [Hz].
// Raises the parser's error for a text it refuses.
double EvaluatePortExpression(const std::string& text, double fHz);
void SetPortExpressionEvaluator(std::function<double(const std::string&, double)> evaluator);

}  // namespace quelmar
