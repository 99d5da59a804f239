/*
 * Moves the variable sheet and the optimizer settings between the two global models and the single
 * table that is stored. Collecting and applying mirror each other field by field, so a new setting
 * has to be added to both. The sheet and the grid are tied by position alone: variable j belongs
 * to grid row j + 1, below the header.
 */
#include "project/variable_models.h"

#include "solver_settings/expression.h"

namespace quelmar {

TFmVariables FmVariables;
TFmOptimizer FmOptimizer;

// Splits at the first "=", so "a=b=c" gives the name "a" and the value "b=c". A row without "=" is
// all name, with an empty value.
std::string TFmVariables::RowName(const std::string& row) {
  const auto eq = row.find('=');
  return eq == std::string::npos ? row : row.substr(0, eq);
}

std::string TFmVariables::RowValue(const std::string& row) {
  const auto eq = row.find('=');
  return eq == std::string::npos ? std::string() : row.substr(eq + 1);
}

void TFmVariables::UpdateVariables() {
  for (const std::string& row : ValueListEditor1) {
    const double value = EvaluateExpression(RowValue(row));
    // Set inside the loop so that the next row can already use it. If a row fails, the exception
    // ends the loop and the rows before it keep their new values.
    ExprParser.SetVar(RowName(row), value);
  }
}

void TFmOptimizer::ResetGrid() {
  GridVariables.assign(1, {"Variable", "Optimize? (Y/N)", "Lower Bound", "Upper Bound", "Tune? (Y/N)"});
}

VariableTable CollectVariableTable() {
  VariableTable t;
  const auto& grid = FmOptimizer.GridVariables;
  for (std::size_t j = 0; j < FmVariables.ValueListEditor1.size(); ++j) {
    VariableTableRow row;
    row.SheetRow = FmVariables.ValueListEditor1[j];
    // The header and the "Variable" column are skipped. With two variables and a grid of header
    // plus one row, the second variable (j = 1) fails 2 < 2 and keeps empty cells.
    if (j + 1 < grid.size())
      for (int c = 0; c < 4; ++c)
        row.GridCells[c] = grid[j + 1][c + 1];
    t.Rows.push_back(std::move(row));
  }
  t.Goals = FmOptimizer.ListGoals;
  t.ERange = FmOptimizer.ERange;
  t.EGoal = FmOptimizer.EGoal;
  t.Eweight = FmOptimizer.Eweight;
  t.KindOfOptimization = FmOptimizer.KindOfOptimization;
  t.EMaxIter = FmOptimizer.EMaxIter;
  t.ETol = FmOptimizer.ETol;
  t.ComboTypeMatrix = FmOptimizer.ComboTypeMatrix;
  t.CDataSource = FmOptimizer.CDataSource;
  t.RadioGoal = FmOptimizer.RadioGoal;
  t.PartQuantityGroup = FmOptimizer.PartQuantityGroup;
  t.CheckDB = FmOptimizer.CheckDB;
  t.CkDeEmb = FmOptimizer.CkDeEmb;
  t.CkDeembedToPort = FmOptimizer.CkDeembedToPort;
  return t;
}

void ApplyVariableTable(const VariableTable& t) {
  // Must come first: the rows below are appended, and the header it leaves at index 0 puts
  // variable j at row j + 1.
  ClearVariableModels();
  for (const VariableTableRow& row : t.Rows) {
    FmVariables.ValueListEditor1.push_back(row.SheetRow);
    std::array<std::string, TFmOptimizer::kGridColumns> cells;
    cells[0] = TFmVariables::RowName(row.SheetRow);
    for (int c = 0; c < 4; ++c)
      cells[c + 1] = row.GridCells[c];
    FmOptimizer.GridVariables.push_back(std::move(cells));
  }
  FmOptimizer.ListGoals = t.Goals;
  FmOptimizer.ERange = t.ERange;
  FmOptimizer.EGoal = t.EGoal;
  FmOptimizer.Eweight = t.Eweight;
  FmOptimizer.KindOfOptimization = t.KindOfOptimization;
  FmOptimizer.EMaxIter = t.EMaxIter;
  FmOptimizer.ETol = t.ETol;
  FmOptimizer.ComboTypeMatrix = t.ComboTypeMatrix;
  FmOptimizer.CDataSource = t.CDataSource;
  FmOptimizer.RadioGoal = t.RadioGoal;
  FmOptimizer.PartQuantityGroup = t.PartQuantityGroup;
  FmOptimizer.CheckDB = t.CheckDB;
  FmOptimizer.CkDeEmb = t.CkDeEmb;
  FmOptimizer.CkDeembedToPort = t.CkDeembedToPort;
  FmVariables.VariableModified = false;
}

// The optimizer's single settings and the modified flag are left as they are; ApplyVariableTable
// overwrites them itself.
void ClearVariableModels() {
  FmVariables.ValueListEditor1.clear();
  FmOptimizer.ResetGrid();
  FmOptimizer.ListGoals.clear();
}

} // namespace quelmar
