// Core models of the variable sheet (FmVariables) and of the optimizer's variable grid, goal
// list and settings (FmOptimizer), holding what their controls hold under the controls' names.
// The project file stores them as one table (VariableTable); the windows bind to these models
// later. Plain globals on the one user-interface thread; nothing here fails.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quelmar {

// One variable of the table: its sheet row ("name=expression") and the optimizer grid cells of
// its row in the columns "Optimize? (Y/N)", "Lower Bound", "Upper Bound", "Tune? (Y/N)".
struct VariableTableRow {
  std::string SheetRow;
  std::array<std::string, 4> GridCells;
  bool operator==(const VariableTableRow&) const = default;
};

// The variables and optimization table as the project file holds it; a new table holds the
// optimizer window's start values, so a project written without the window still opens with a
// usable goal editor.
struct VariableTable {
  std::vector<VariableTableRow> Rows;
  std::vector<std::string> Goals;
  std::string ERange = "1, 2";
  std::string EGoal = "1.0";
  std::string Eweight = "1.0";
  int KindOfOptimization = 0;
  int EMaxIter = 100;
  std::string ETol = "1e-2";
  int ComboTypeMatrix = 0;   // 0 Y, 1 Z, 2 S
  int CDataSource = 0;       // 0 = the current simulation
  int RadioGoal = 0;         // 0 "Meas>Goal", 1 "Meas<Goal", 2 "Meas=Goal"
  int PartQuantityGroup = 0; // 0 "Mag", 1 "Re", 2 "Im", 3 "Angle (Deg)"
  bool CheckDB = false;
  bool CkDeEmb = true;
  bool CkDeembedToPort = false;
  bool operator==(const VariableTable&) const = default;
};

class TFmVariables {
public:
  // The sheet: one "name=expression" line per variable, in order.
  std::vector<std::string> ValueListEditor1;
  // Hidden copy of the sheet as last applied.
  std::vector<std::string> ValueListEditor2;
  bool VariableModified = false;

  // Evaluates the rows in order with the shared parser and sets each name to its value, so
  // later rows and every expression of the project can use it. Raises EExpressionError with
  // the parser's message on the first row that fails.
  void UpdateVariables();

  // The name part of a row (before the first "="), and its expression (after it).
  static std::string RowName(const std::string& row);
  static std::string RowValue(const std::string& row);
};

class TFmOptimizer {
public:
  TFmOptimizer() { ResetGrid(); }

  static constexpr int kGridColumns = 5;
  // Row 0 is the header "Variable", "Optimize? (Y/N)", "Lower Bound", "Upper Bound",
  // "Tune? (Y/N)"; row j + 1 belongs to variable j of the sheet.
  std::vector<std::array<std::string, kGridColumns>> GridVariables;
  std::vector<std::string> ListGoals;
  // The window's start values, which a new project and a file without the table keep.
  std::string ERange = "1, 2"; // [GHz] goal frequency points, comma separated
  std::string EGoal = "1.0";
  std::string Eweight = "1.0";
  std::string ETol = "1e-2";
  int KindOfOptimization = 0; // "Simplex"
  int EMaxIter = 100;
  int ComboTypeMatrix = 0;
  int CDataSource = 0;
  int RadioGoal = 0;
  int PartQuantityGroup = 0;
  bool CheckDB = false;
  bool CkDeEmb = true; // "De-Embedded"
  bool CkDeembedToPort = false;

  // The grid with its header row only.
  void ResetGrid();
};

extern TFmVariables FmVariables;
extern TFmOptimizer FmOptimizer;

// The table from the two models (grid rows missing for a variable give empty cells).
VariableTable CollectVariableTable();
// Fills the sheet, the grid (its "Variable" column gets each row's name), the goal list and the
// optimizer's settings from the table, and marks the sheet as not modified.
void ApplyVariableTable(const VariableTable& table);
// Empties the sheet, the goal list and the grid (header row only).
void ClearVariableModels();

} // namespace quelmar
