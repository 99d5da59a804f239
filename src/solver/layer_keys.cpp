#include <string>

#include "layout/state.h"
#include "solver/settings_section.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Stores the text as the value's expression and evaluates it; a text that mentions neither f nor
// a project variable is a plain number and keeps no expression.
double EvaluateLayerText(const std::string& value, std::string& expression, SolverSectionHost& host) {
  expression = value;
  const double result = EvaluateExpression(expression);
  const bool mentionsF = value.find_first_of("fF") != std::string::npos;
  if (!mentionsF && !host.IncludesVariables(value)) expression.clear();
  return result;
}

} // namespace

bool ReadLayerParameter(const std::string& key, double realValue, int intValue, const std::string& value,
                        SolverSectionHost& host) {
  const int fileVersion = FileVersion;
  ExprParser.SetVar("f", FMinGHz * 1e9); // [Hz]
  for (int i = 1; i <= MaxLayers; ++i) {
    const std::string n = std::to_string(i) + "=";
    if (key == "EPS" + n) {
      if (fileVersion > 10) {
        EpsLayer[i].Re = EvaluateLayerText(value, EpsExpr[i], host);
      } else {
        // Files of version 10 and older have no mu and tand lines.
        EpsLayer[i].Re = realValue;
        MuLayer[i].Re = 1;
        TandLayer[i] = 0;
        EpsExpr[i].clear();
        MuExpr[i].clear();
        TandExpr[i].clear();
      }
      return true;
    }
    if (key == "SIGMA" + n) {
      if (fileVersion > 10) {
        SigmaLayer[i] = EvaluateLayerText(value, SigmaExpr[i], host);
      } else {
        SigmaLayer[i] = realValue;
        SigmaExpr[i].clear();
      }
      return true;
    }
    if (key == "NFY" + n) {
      NfyLayer[i] = intValue;
      return true;
    }
    if (key == "/NFFACTOR" + n) {
      NfFactorLayer[i] = realValue;
      return true;
    }
    if (key == "MU" + n) {
      MuLayer[i].Re = EvaluateLayerText(value, MuExpr[i], host);
      return true;
    }
    if (key == "TAND" + n) {
      TandLayer[i] = EvaluateLayerText(value, TandExpr[i], host);
      return true;
    }
  }
  return false;
}

bool ReadLayerThickness(const std::string& key, double realValue, const std::string& value,
                        SolverSectionHost& host) {
  const int fileVersion = FileVersion;
  for (int i = 1; i <= MaxLayers; ++i) {
    if (key != "H" + std::to_string(i) + "=") continue;
    if (fileVersion > 14) {
      HExpr[i] = value;
      const double result = EvaluateExpression(HExpr[i]);
      if (host.IncludesVariables(value)) {
        HLayer[i] = result * LengthUnit; // expressions are in display length units
      } else {
        HLayer[i] = result; // a plain number is stored in metres
        HExpr[i].clear();
      }
    } else {
      HLayer[i] = realValue;
      HExpr[i].clear();
    }
    return true;
  }
  return false;
}

} // namespace quelmar
