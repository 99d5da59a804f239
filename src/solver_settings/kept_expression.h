// Whether a value text of a layer (permittivity, permeability, conductivity, loss tangent,
// thickness) or of a shape's material stays an expression, evaluated again wherever its variables
// change (at every frequency of a run) and saved as typed, or is replaced by its number. One rule
// for the windows and the project file's reader alike. No program state: the caller hands the
// parser that holds the variables the text may read and its own look-up of the variables sheet.
#pragma once

#include <string>

#include "platform/exprparser.h"

namespace quelmar {

// Whether `text` compiles on `parser` and reads one of the variables it holds: the sheet's
// applied variables, an acoustic material's E<name> and T<name> (the link sets them at every
// frequency), f once set. Leaves the text as the parser's expression; a text that does not
// compile reads nothing (its evaluation reports it).
bool ReadsParserVariables(TParser& parser, const std::string& text);

// A permittivity, permeability, conductivity or loss tangent: an expression when the text holds
// the letter f or F anywhere (also inside a name), when `namesSheetVariable` (the sheet's look-up,
// which also sees rows not yet applied), or when it reads a variable of `parser`, so that
// "EZnO*1.1" follows the material as "EZnO" does.
bool KeepsValueExpression(TParser& parser, const std::string& text, bool namesSheetVariable);

// A layer thickness: the same but for the letter f, which a thickness does not count on its own.
bool KeepsThicknessExpression(TParser& parser, const std::string& text, bool namesSheetVariable);

} // namespace quelmar
