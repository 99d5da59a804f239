// The layer keys of the solver-settings section. Like the reader, they read into the reader's
// values, evaluate on the reader's own parser and take the rest as a const TSectionContext: this
// file includes the section's value types and no header of the program's state, nor a declaration
// that installs a read or runs a load command (scripts/check-doors lists what it reaches), so that
// a key can neither write the open project's stack or parser nor load a document.
#include <string>

#include "platform/exprparser.h"
#include "solver/settings_section_values.h"
#include "solver_settings/kept_expression.h"
#include "solver_settings/layer_stack_value.h"

namespace quelmar {

namespace {

// Stores the text as the value's expression and evaluates it; a text that reads no variable (of
// the sheet, of a linked material, f) is a plain number and keeps no expression. The parser holds
// the materials' variables: their files are loaded before the section is read.
double EvaluateLayerText(const std::string& value, std::string& expression, TParser& parser,
                         const TSectionContext& context) {
  expression = value;
  parser.SetExpression(expression);
  const double result = parser.GetValue();
  if (!KeepsValueExpression(parser, value, context.IncludesVariables(value))) expression.clear();
  return result;
}

} // namespace

bool ReadLayerParameter(const std::string& key, double realValue, int intValue, const std::string& value,
                        const TSectionContext& context, TParser& parser, TLayerStack& stack, double fMinGHz) {
  const int fileVersion = context.FileVersion;
  parser.SetVar("f", fMinGHz * 1e9); // [Hz]
  for (int i = 1; i <= MaxLayers; ++i) {
    const std::string n = std::to_string(i) + "=";
    if (key == "EPS" + n) {
      if (fileVersion > 10) {
        stack.EpsLayer[i].Re = EvaluateLayerText(value, stack.EpsExpr[i], parser, context);
      } else {
        // Files of version 10 and older have no mu and tand lines.
        stack.EpsLayer[i].Re = realValue;
        stack.MuLayer[i].Re = 1;
        stack.TandLayer[i] = 0;
        stack.EpsExpr[i].clear();
        stack.MuExpr[i].clear();
        stack.TandExpr[i].clear();
      }
      return true;
    }
    if (key == "SIGMA" + n) {
      if (fileVersion > 10) {
        stack.SigmaLayer[i] = EvaluateLayerText(value, stack.SigmaExpr[i], parser, context);
      } else {
        stack.SigmaLayer[i] = realValue;
        stack.SigmaExpr[i].clear();
      }
      return true;
    }
    if (key == "NFY" + n) {
      stack.NfyLayer[i] = intValue;
      return true;
    }
    if (key == "/NFFACTOR" + n) {
      stack.NfFactorLayer[i] = realValue;
      return true;
    }
    if (key == "MU" + n) {
      stack.MuLayer[i].Re = EvaluateLayerText(value, stack.MuExpr[i], parser, context);
      return true;
    }
    if (key == "TAND" + n) {
      stack.TandLayer[i] = EvaluateLayerText(value, stack.TandExpr[i], parser, context);
      return true;
    }
  }
  return false;
}

bool ReadLayerThickness(const std::string& key, double realValue, const std::string& value,
                        const TSectionContext& context, TParser& parser, TLayerStack& stack) {
  const int fileVersion = context.FileVersion;
  for (int i = 1; i <= MaxLayers; ++i) {
    if (key != "H" + std::to_string(i) + "=") continue;
    if (fileVersion > 14) {
      stack.HExpr[i] = value;
      parser.SetExpression(stack.HExpr[i]);
      const double result = parser.GetValue();
      if (KeepsThicknessExpression(parser, value, context.IncludesVariables(value))) {
        stack.HLayer[i] = result * context.LengthUnit; // expressions are in display length units
      } else {
        stack.HLayer[i] = result; // a plain number is stored in metres
        stack.HExpr[i].clear();
      }
    } else {
      stack.HLayer[i] = realValue;
      stack.HExpr[i].clear();
    }
    return true;
  }
  return false;
}

} // namespace quelmar
