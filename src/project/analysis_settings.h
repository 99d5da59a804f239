// The editor's "&Analysis and subs. Settings" command: fills the substrate window with the
// sweep, the mode counts and the suggestion of the last mesh, draws the stack picture, shows the
// window modally and afterwards records an undo snapshot and the warnings of a changed setting.
// Opening and closing the window without a change leaves the project unmodified.
#pragma once

namespace quelmar {

// Fills the window's first page and the suggestion (the counts of the last mesh, at least 16;
// a warning above 400) and the stack picture.
void FillAnalysisSettings();
// "Analysis and subs. Settings": the message log is emptied as the window opens, whichever way it
// then closes.
void AnalysisData1Click();

inline constexpr const char* NoSuggestionText = "no suggestion ";

} // namespace quelmar
