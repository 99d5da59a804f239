// Variables/Parameters: the handlers of the variable sheet FmVariables over the rows the project
// holds (FmVariables and FmOptimizer of project/variable_models.h, which the project file reads
// and writes). Applying the sheet evaluates the rows top to bottom into the shared parser, mirrors
// them into the optimizer's grid, then re-evaluates every expression-valued layer, rectangle,
// polygon vertex and material quantity. Lengths in expressions are in the display unit
// (LengthUnit metres each); "f" is the frequency in Hz. Expression errors raise EExpressionError
// with the parser's message; a failed re-evaluation changes nothing of the layout.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelmar {

struct TAppliedSheet;

class TVariablesSheet {
public:
  // Names of the rows when the window was last activated (empty names included).
  std::vector<std::string> keyList;
  std::function<void()> Changed;

  // Row access by name: the first row whose name matches, letter case ignored; -1 if none.
  int RowOfName(const std::string& name) const;
  // The expression of the first row named `name` ("" when there is none).
  std::string ExpressionOf(const std::string& name) const;
  // Writes `expression` into the first row named `name`, appending a row when none has it. A name
  // or expression with a CR, LF or NUL is refused (std::invalid_argument) and changes nothing.
  void SetRowExpression(const std::string& name, const std::string& expression);
  // Replaces all rows (the user's edit of the sheet).
  void SetRows(std::vector<std::string> rows);

  // Evaluates the rows into the parser and mirrors them into the optimizer grid. A row whose
  // value cannot differ from the last apply's (its text and its name's first expression unchanged,
  // that expression reading no variable, no variable changed elsewhere since) keeps it unevaluated.
  void UpdateVariables();
  std::size_t RowsEvaluated = 0; // by the last UpdateVariables
  // Re-evaluates every stored expression of the stack and the shapes; true when a geometry
  // expression was evaluated or a material value changed. All or nothing: on an error the
  // layers and shapes keep the values they had.
  bool UpdateShapesOnVariables();
  // The apply step everybody uses.
  void UpdateCLICK();
  // The variables size shapes and enter the material expressions a run evaluates at every
  // frequency: while a run goes no row changes. True (after a beep and a line in the log) when
  // that refuses an edit.
  bool RefusesEdits() const;
  // "Load/Update Variables".
  void BUpdateClick();
  void CheckForDuplicatedVariables();
  bool IncludesVariables(const std::string& expression) const;

  // "Load variables from file" / "Save variables to file". Loading replaces the rows and does
  // not apply them; a file that cannot be read leaves the sheet as it was (std::runtime_error).
  void Open1Click(const std::string& fileName);
  void Savevariablestofile1Click(const std::string& fileName) const;

  void FormActivate();
  // Asks whether unapplied changes are to be applied (not while an optimisation runs).
  void FormDeactivate();

  void NotifyChanged() {
    if (Changed) Changed();
  }

private:
  std::shared_ptr<TAppliedSheet> applied_; // what the last UpdateVariables did with each row
};

extern TVariablesSheet VariablesSheet;

inline constexpr const char* OutOfEnclosureText = "Some of the objects are out of the enclosure!";
inline constexpr const char* NegativeSizeText = "Some of the objects have negative size!";
inline constexpr const char* OptimizationBoundText =
    "Optimization will be aborted: plase bound properly your parameters";
inline constexpr const char* ReservedFrequencyText =
    "Warning: \"f\" is a reserved symbol for frequency and is automatically re-assigned";

} // namespace quelmar
