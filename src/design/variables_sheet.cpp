#include "design/variables_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "design/optimizer_window.h"
#include "design/text_lists.h"
#include "design/tuner_window.h"
#include "layout/layout_services.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/variable_models.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TVariablesSheet VariablesSheet;

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::vector<std::string>& Rows() {
  return FmVariables.ValueListEditor1;
}

// The values one apply computes for a shape before any of them is stored.
struct StagedShape {
  TMyShape* shape = nullptr;
  bool geometry = false; // an expression of the position, size or a vertex was evaluated
  TRealPointArray points;
  double posx = 0, posy = 0, dimx = 0, dimz = 0;
  double resistivity = 0, tau = 0, tand = 0, gm = 0, epsr = 0;
};

// What the last apply did with each row. The next apply evaluates again only what can give
// another value: a row whose text changed, a row whose name's first expression changed or reads
// a variable, and everything once a variable was changed elsewhere. A script setting thousands of
// variables one by one applies the sheet after each; evaluating every row each time made that
// quadratic.
struct TAppliedRow {
  std::string row;        // the row's text as applied
  std::string name, key;  // its name, and upper-cased
  bool evaluable = false; // it has a name and an expression
  bool fresh = true;      // new or changed since the last apply
  bool fixed = false;     // its value came from an expression that reads no variable
  std::size_t first = 0;  // the first row with its name, whose expression it evaluates
};

} // namespace

struct TAppliedSheet {
  std::vector<TAppliedRow> rows;
  std::unordered_map<std::string, std::size_t> firstRow; // key -> its first row
  std::uint64_t generation = 0;                          // the parser's, after the apply
  bool valid = false;
};

namespace {

TAppliedRow AppliedRowOf(const std::string& row) {
  TAppliedRow r;
  r.row = row;
  r.name = TFmVariables::RowName(row);
  r.key = Upper(r.name);
  r.evaluable = !r.name.empty() && !TFmVariables::RowValue(row).empty();
  return r;
}

// Brings the memo to the sheet's rows in place: unchanged rows keep what the last apply found.
void SyncAppliedRows(TAppliedSheet& applied, const std::vector<std::string>& rows) {
  const bool keep =
      applied.valid && ExprParser.Generation() == applied.generation && rows.size() >= applied.rows.size();
  bool keysMoved = !keep;
  if (!keep) applied.rows.clear();
  applied.rows.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i < applied.rows.size()) {
      TAppliedRow& row = applied.rows[i];
      row.fresh = row.row != rows[i];
      if (!row.fresh) continue;
      const std::string key = row.key;
      row = AppliedRowOf(rows[i]);
      if (row.key != key) keysMoved = true;
    } else {
      applied.rows.push_back(AppliedRowOf(rows[i]));
    }
  }
  applied.valid = false; // until this apply has run through
  if (keysMoved) {
    applied.firstRow.clear();
    for (std::size_t i = 0; i < applied.rows.size(); ++i)
      applied.rows[i].first = applied.firstRow.try_emplace(applied.rows[i].key, i).first->second;
  } else {
    for (std::size_t i = 0; i < applied.rows.size(); ++i)
      if (applied.rows[i].fresh)
        applied.rows[i].first = applied.firstRow.try_emplace(applied.rows[i].key, i).first->second;
  }
}

// Stores `v` into `field` when it differs (or either is no number); true when it did.
bool Differs(double stored, double v) {
  return std::isnan(stored) || std::isnan(v) || stored != v;
}

} // namespace

int TVariablesSheet::RowOfName(const std::string& name) const {
  // Compared in place: a script setting thousands of variables looks a name up for each.
  const auto sameName = [&name](const std::string& row) {
    const std::size_t end = row.find('=');
    const std::size_t length = end == std::string::npos ? row.size() : end;
    if (length != name.size()) return false;
    for (std::size_t k = 0; k < length; ++k)
      if (std::toupper(static_cast<unsigned char>(row[k])) !=
          std::toupper(static_cast<unsigned char>(name[k])))
        return false;
    return true;
  };
  for (std::size_t i = 0; i < Rows().size(); ++i)
    if (sameName(Rows()[i])) return static_cast<int>(i);
  return -1;
}

std::string TVariablesSheet::ExpressionOf(const std::string& name) const {
  const int row = RowOfName(name);
  return row < 0 ? std::string() : TFmVariables::RowValue(Rows()[static_cast<std::size_t>(row)]);
}

void TVariablesSheet::SetRowExpression(const std::string& name, const std::string& expression) {
  // A row is one line of the project file and of a variables file.
  if (!FitsOnOneLine(name) || !FitsOnOneLine(expression))
    throw std::invalid_argument("A variable's name or expression holds a line break or a NUL character: " +
                                ShowLineBreaks(name + "=" + expression));
  const int row = RowOfName(name);
  if (row < 0)
    Rows().push_back(name + "=" + expression);
  else
    Rows()[static_cast<std::size_t>(row)] =
        TFmVariables::RowName(Rows()[static_cast<std::size_t>(row)]) + "=" + expression;
  FmVariables.VariableModified = true;
  NotifyChanged();
}

void TVariablesSheet::SetRows(std::vector<std::string> rows) {
  Rows() = std::move(rows);
  FmVariables.VariableModified = true;
  NotifyChanged();
}

void TVariablesSheet::UpdateVariables() {
  auto& grid = FmOptimizer.GridVariables;
  grid.resize(Rows().size() + 1);
  if (!applied_) applied_ = std::make_shared<TAppliedSheet>();
  TAppliedSheet& applied = *applied_;
  SyncAppliedRows(applied, Rows());
  RowsEvaluated = 0;
  bool kept = false;
  for (std::size_t i = 0; i < applied.rows.size(); ++i) {
    TAppliedRow& row = applied.rows[i];
    if (!row.evaluable) continue;
    auto& cells = grid[i + 1];
    // Of several rows with one name, all evaluate the first one's expression.
    const TAppliedRow& first = applied.rows[row.first];
    if (!row.fresh && row.fixed && !first.fresh && row.key != "F") {
      // The parser holds its value still; the grid's row is brought up to date when it is not.
      kept = true;
      const bool tuned = !FmTuner.Panels.empty() && FmTuner.PanelIndexForVariable(row.name) >= 0;
      const bool tune = cells[4] == "Y" || cells[4] == "y";
      if (cells[0] != row.name || cells[1].empty() || cells[4].empty() || tune != tuned) {
        cells[0] = row.name;
        if (cells[1].empty()) cells[1] = "N";
        if (cells[4].empty()) cells[4] = "N";
        OptimizerWindow.GridVariablesSetEditText(4, static_cast<int>(i) + 1, cells[4]);
      }
      continue;
    }
    if (row.key == "F") {
      Beep();
      MessageDlg(ReservedFrequencyText, mtInformation, {mbOK}, 0);
    }
    ++RowsEvaluated;
    ExprParser.SetExpression(TFmVariables::RowValue(first.row));
    const double value = ExprParser.GetValue();
    row.fixed = !ExprParser.ReadsVariables();
    ExprParser.SetVar(row.name, value);
    cells[0] = row.name;
    if (cells[1].empty()) cells[1] = "N";
    if (cells[4].empty()) cells[4] = "N";
    OptimizerWindow.GridVariablesSetEditText(4, static_cast<int>(i) + 1, cells[4]);
  }
  if (kept) MarkProjectModified(StaleFileVersion); // as the grid's mirroring of every row does
  applied.generation = ExprParser.Generation();
  applied.valid = true;
}

bool TVariablesSheet::UpdateShapesOnVariables() {
  const auto value = [](const std::string& text) {
    ExprParser.SetExpression(text);
    return ExprParser.GetValue();
  };
  bool changed = false;
  LayerRealArray h = HLayer, sigma = SigmaLayer, tandL = TandLayer;
  LayerComplexArray eps = EpsLayer, mu = MuLayer;
  for (int i = 1; i <= NSubs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!HExpr[k].empty()) h[k] = value(HExpr[k]) * LengthUnit, changed = true;
    if (!EpsExpr[k].empty()) eps[k].Re = value(EpsExpr[k]), changed = true;
    if (!SigmaExpr[k].empty()) sigma[k] = value(SigmaExpr[k]), changed = true;
    if (!TandExpr[k].empty()) tandL[k] = value(TandExpr[k]), changed = true;
    if (!MuExpr[k].empty()) mu[k].Re = value(MuExpr[k]), changed = true;
  }

  bool outside = false, negative = false;
  std::vector<StagedShape> staged;
  staged.reserve(ListaOggetti.size());
  for (const auto& owned : ListaOggetti) {
    TMyShape& s = *owned;
    StagedShape n;
    n.shape = &s;
    n.points = s.RPoints;
    n.posx = s.Posx, n.posy = s.Posy, n.dimx = s.Dimx, n.dimz = s.Dimz;
    if (s.Shape() == TNewShapeType::stNPolygon) {
      const int count =
          std::min({s.numPoints(), static_cast<int>(s.SPoints.size()), static_cast<int>(n.points.size())});
      for (int j = 0; j < count; ++j) {
        const TExpPoint& e = s.SPoints[static_cast<std::size_t>(j)];
        TRealPoint& p = n.points[static_cast<std::size_t>(j)];
        if (!e.x.empty()) {
          p.x = value(e.x) * LengthUnit;
          n.geometry = true;
          if (p.x < 0 || p.x > BoxDimX) outside = true;
        }
        if (!e.y.empty()) {
          p.y = value(e.y) * LengthUnit;
          n.geometry = true;
          if (p.y < 0 || p.y > BoxDimZ) outside = true;
        }
      }
    } else {
      // Position first, so that a new position limits the size to what the box leaves.
      if (!s.PosxExp.empty()) n.posx = std::max(value(s.PosxExp) * LengthUnit, 0.0), n.geometry = true;
      if (!s.PosyExp.empty()) n.posy = std::max(value(s.PosyExp) * LengthUnit, 0.0), n.geometry = true;
      if (!s.DimxExp.empty())
        n.dimx = std::min(value(s.DimxExp) * LengthUnit, BoxDimX - n.posx), n.geometry = true;
      if (!s.DimzExp.empty())
        n.dimz = std::min(value(s.DimzExp) * LengthUnit, BoxDimZ - n.posy), n.geometry = true;
      constexpr double tol = 1e-12; // [m]
      if (n.posx + n.dimx > BoxDimX + tol || n.posy + n.dimz > BoxDimZ + tol || n.posx < -tol ||
          n.posx + n.dimx < -tol || n.posy < -tol || n.posy + n.dimz < -tol)
        outside = true;
      if (n.dimx < 0 || n.dimz < 0) negative = true;
    }
    changed = changed || n.geometry;
    n.resistivity = s.Resistivity, n.tau = s.tau, n.tand = s.tand, n.gm = s.gm, n.epsr = s.epsr;
    const auto material = [&](const std::string& text, double& field, bool ignoreErrors) {
      if (text.empty()) return;
      double v = 0;
      try {
        v = value(text);
      } catch (const EExpressionError&) {
        if (ignoreErrors) return;
        throw;
      }
      if (Differs(field, v)) field = v, changed = true;
    };
    material(s.ResistivityExp, n.resistivity, false);
    material(s.tauExp, n.tau, false);
    material(s.tandExp, n.tand, true);
    material(s.gmExp, n.gm, false);
    material(s.epsrExp, n.epsr, true);
    staged.push_back(std::move(n));
  }

  // Every expression evaluated: store the values.
  TLayerStack stack = LayerStack;
  stack.HLayer = h, stack.SigmaLayer = sigma, stack.TandLayer = tandL, stack.EpsLayer = eps,
  stack.MuLayer = mu;
  ReplaceLayerStack(stack);
  for (StagedShape& n : staged) {
    TMyShape& s = *n.shape;
    s.Resistivity = n.resistivity, s.tau = n.tau, s.tand = n.tand, s.gm = n.gm, s.epsr = n.epsr;
    if (!n.geometry) continue;
    if (s.Shape() == TNewShapeType::stNPolygon) {
      s.RPoints = std::move(n.points);
      s.SetFittingRect();
    } else {
      s.Posx = n.posx, s.Posy = n.posy, s.Dimx = n.dimx, s.Dimz = n.dimz;
      s.BorderxL = s.Posx, s.BorderyT = s.Posy, s.BorderxR = s.Posx + s.Dimx, s.BorderyB = s.Posy + s.Dimz;
      s.AssignItsRect();
    }
  }

  const auto report = [](const char* text) {
    Beep();
    MessageDlg(text, mtError, {mbOK}, 0);
    if (Optimizing) {
      MessageDlg(OptimizationBoundText, mtError, {mbOK}, 0);
      OptimizerWindow.Quit = true;
    }
  };
  if (outside) report(OutOfEnclosureText);
  if (negative) report(NegativeSizeText);
  return changed;
}

bool TVariablesSheet::RefusesEdits() const {
  if (!StructureLocked()) return false;
  Beep();
  LogAdd(StructureLockedText);
  return true;
}

void TVariablesSheet::UpdateCLICK() {
  if (RefusesEdits()) return;
  UpdateVariables();
  FmTuner.SetTunersToVarValues();
  // Results computed before stand while the values a run reads stand (their fingerprint tells): a
  // variable nothing reads, or one given the value it had, leaves them current.
  if (UpdateShapesOnVariables()) MarkProjectModified(StaleFileVersion);
  RedrawLayout(true);
  NotifyChanged();
}

void TVariablesSheet::BUpdateClick() {
  for (const std::string& name : keyList) {
    if (name.empty() || RowOfName(name) >= 0) continue;
    MessageDlg(
        "BE CAREFUL: check if any part of the project makes reference to variable \"" + name +
            " \" which is no longer defined, or the  project created can be invalid  (NOTE: the variable "
            "is still in memory until Orlix is not closed, but will not saved in the project!)",
        mtWarning, {mbOK}, 0);
    if (MessageDlg("Should I remove reference to variable \" " + name +
                       " \" also from memory to check existing errors now?",
                   mtInformation, mbYesNo, 0) == mrYes)
      ExprParser.ClearVariable(name);
  }
  UpdateCLICK();
  FmTuner.SetTunersToVarValues();
  FmVariables.ValueListEditor2 = Rows();
  FmVariables.VariableModified = false;
  CheckForDuplicatedVariables();
  NotifyChanged();
}

void TVariablesSheet::CheckForDuplicatedVariables() {
  std::string duplicated;
  for (std::size_t i = 0; i < Rows().size() && duplicated.empty(); ++i) {
    const std::string name = TFmVariables::RowName(Rows()[i]);
    if (name.empty() || TFmVariables::RowValue(Rows()[i]).empty()) continue;
    const std::string n = Upper(name);
    for (std::size_t j = 0; j < Rows().size(); ++j)
      if (j != i && Upper(TFmVariables::RowName(Rows()[j])) == n) duplicated = n;
  }
  if (!duplicated.empty())
    MessageDlg("Caution: variable " + duplicated + " is duplicated", mtWarning, {mbOK}, 0);
}

bool TVariablesSheet::IncludesVariables(const std::string& expression) const {
  for (const std::string& row : Rows()) {
    const std::string name = TFmVariables::RowName(row);
    if (!name.empty() && expression.find(name) != std::string::npos) return true;
  }
  return ExprParser.VariableExists(expression);
}

void TVariablesSheet::Open1Click(const std::string& fileName) {
  std::string all;
  // A list of a few hundred variables is a few kilobytes; anything huge is no variable list.
  if (const int code = ReadFileBytes(fileName, all, 1u << 24); code != 0)
    throw std::runtime_error("File " + fileName + ": " + IOErrorMessage(code));
  if (all.rfind("\xEF\xBB\xBF", 0) == 0) all.erase(0, 3);
  std::vector<std::string> rows;
  for (const std::string& line : TextLines(all))
    // A line without "=" is a row with an empty name, which evaluation skips.
    rows.push_back(line.find('=') == std::string::npos ? "=" + line : line);
  SetRows(std::move(rows));
}

void TVariablesSheet::Savevariablestofile1Click(const std::string& fileName) const {
  std::string text;
  for (const std::string& row : Rows())
    text += row + "\r\n";
  if (const int code = SaveFileAtomically(fileName, text); code != 0)
    throw std::runtime_error("File " + fileName + ": " + IOErrorMessage(code));
}

void TVariablesSheet::FormActivate() {
  keyList.clear();
  for (const std::string& row : Rows())
    keyList.push_back(TFmVariables::RowName(row));
}

void TVariablesSheet::FormDeactivate() {
  if (Optimizing || !FmVariables.VariableModified) return;
  if (MessageDlg("You have modified the variable contents/list: do you want to make effective those changes?",
                 mtInformation, mbOKCancel, 0) == mrOk)
    BUpdateClick();
}

} // namespace quelmar
