/*
 * Keeps the box dialog's length texts in step with the display unit while holding the exact metres
 * behind them. Texts the dialog writes are recorded with their unit and exact length in six slots,
 * and reading a field prefers that record over evaluating the rounded text. A unit change reads
 * all six lengths under the old LengthUnit, switches it, then rewrites texts and records together.
 * The exit checks only evaluate the typed text and report; they store nothing.
 */
#include "editor/box_dimensions_window.h"

#include <array>
#include <stdexcept>

#include "editor/edit_shape_window.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/mesh_options.h"
#include "solver_settings/expression.h"

namespace quelmar {

TDLGBoxDim DLGBoxDim;

namespace {

constexpr std::array<TLengthUnit, 4> kMetric{{{"m", 1.0}, {"cm", 0.01}, {"mm", 0.001}, {"um", 1e-6}}};
// The list index selects the factor, so the order here must agree with CbMetricClick, which picks
// 3 for um and 0 for mil.
constexpr std::array<TLengthUnit, 4> kImperial{
    {{"mil", 2.54e-5}, {"inch", 0.0254}, {"foot", 0.3048}, {"mile", 1609.344}}};

void Error(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

// Value of a field in display units; nothing when the text does not evaluate.
bool TryValue(const std::string& text, double& value, std::string* message = nullptr) {
  // On failure `value` keeps what the caller put there, since the assignment comes after the
  // evaluation that throws.
  try {
    value = EvaluateExpression(text);
    return true;
  } catch (const std::exception& e) {
    if (message) *message = e.what();
    return false;
  }
}

// A size must evaluate and be positive.
bool SizeFieldExit(const std::string& text) {
  double v = 0;
  if (!TryValue(text, v)) {
    Beep();
    Error(WrongFormatBoxText);
    return false;
  }
  if (v <= 0) {
    Error(InvalidValueText);
    return false;
  }
  return true;
}

} // namespace

const TLengthUnit& LengthUnitEntry(bool metric, int index) {
  // An index outside 0..3 throws std::out_of_range; a negative one becomes a huge size_t and is
  // caught the same way.
  return (metric ? kMetric : kImperial).at(static_cast<std::size_t>(index));
}

std::vector<std::string> LengthUnitNames(bool metric) {
  std::vector<std::string> names;
  for (const TLengthUnit& u : metric ? kMetric : kImperial)
    names.emplace_back(u.Name);
  return names;
}

std::string LengthText(double v) {
  return FloatToStrF(v, FloatFormat::General, 8, 5);
}

std::string TDLGBoxDim::UnitName() const {
  if (ComboBox1ItemIndex < 0 || ComboBox1ItemIndex >= static_cast<int>(ComboBox1Items.size())) return {};
  return ComboBox1Items[static_cast<std::size_t>(ComboBox1ItemIndex)];
}

const TDLGBoxDim::TShownLength* TDLGBoxDim::Behind(const std::string& text, std::size_t slot) const {
  const TShownLength& shown = shown_.at(slot);
  // Exact comparison of the units works because Unit is a copy of LengthUnit, not a computed
  // value.
  return shown.Unit == LengthUnit && shown.Text == text ? &shown : nullptr;
}

std::size_t TDLGBoxDim::Slot(const TEditField& field) const {
  // Fields are told apart by address, so a copy of a field, or Disx and Disz, ends in the throw.
  const TEditField* fields[4] = {&Ea, &Eb, &Eposx, &Eposy};
  for (std::size_t k = 0; k < 4; ++k)
    if (fields[k] == &field) return k;
  throw std::logic_error("not a length field of the box dialog");
}

void TDLGBoxDim::ShowLength(TEditField& field, double metres) {
  TShownLength& shown = shown_[Slot(field)];
  shown = {LengthText(metres / LengthUnit), LengthUnit, metres};
  field.SetText(shown.Text);
}

double TDLGBoxDim::Metres(const TEditField& field) const {
  if (const TShownLength* shown = Behind(field.Text, Slot(field))) return shown->Metres;
  return EvaluateExpression(field.Text) * LengthUnit;
}

void TDLGBoxDim::ComboBox1Change(TUnitSender) {
  // Read everything with the old unit first: a bad text stops the change as a whole.
  std::string* texts[6] = {&Ea.Text, &Eb.Text, &Eposx.Text, &Eposy.Text, &FmMeshOption.Ex, &FmMeshOption.Ez};
  double metres[6];
  for (std::size_t k = 0; k < 6; ++k) {
    const TShownLength* shown = Behind(*texts[k], k);
    // With mm in force, a typed "25.4" becomes 0.0254 m here; after switching to mil it is shown
    // as 1000.
    metres[k] = shown ? shown->Metres : EvaluateExpression(*texts[k]) * LengthUnit;
  }
  // With no selection (-1) the unit stays, yet the texts are still rewritten, so typed expressions
  // turn into plain numbers.
  if (ComboBox1ItemIndex >= 0 && ComboBox1ItemIndex <= 3)
    LengthUnit = LengthUnitEntry(CbMetric, ComboBox1ItemIndex).Metres;
  for (std::size_t k = 0; k < 6; ++k)
    shown_[k] = {LengthText(metres[k] / LengthUnit), LengthUnit, metres[k]};
  Ea.SetText(shown_[0].Text);
  Eb.SetText(shown_[1].Text);
  Eposx.SetText(shown_[2].Text);
  Eposy.SetText(shown_[3].Text);
  FmMeshOption.Ex = shown_[4].Text;
  FmMeshOption.Ez = shown_[5].Text;
  LabRightx = "Right  x: " + LengthText((metres[0] + metres[2]) / LengthUnit);
  Labrighty = "Bottom y: " + LengthText((metres[1] + metres[3]) / LengthUnit);
  // The DXF windows keep their unit lists in step once they exist.
}

void TDLGBoxDim::CbMetricClick() {
  ComboBox1Items = LengthUnitNames(CbMetric);
  // The index must be set before the call below, which takes the new unit from it.
  ComboBox1ItemIndex = CbMetric ? 3 : 0;
  ComboBox1Change(TUnitSender::None);
}

bool TDLGBoxDim::EaExit() {
  return SizeFieldExit(Ea.Text);
}
bool TDLGBoxDim::EbExit() {
  return SizeFieldExit(Eb.Text);
}

bool TDLGBoxDim::EposxExit() {
  double v = 0;
  std::string message;
  if (!TryValue(Eposx.Text, v, &message)) {
    Error(std::string("Wrong format: ") + message);
    return false;
  }
  // The typed value is in display units and BoxDimX in metres, hence the factor; a position equal
  // to the box width is refused too.
  if (v * LengthUnit >= BoxDimX) {
    Error("Invalid x position");
    return false;
  }
  return true;
}

bool TDLGBoxDim::EposyExit() {
  double v = 0;
  if (!TryValue(Eposy.Text, v)) {
    Beep();
    Error(WrongFormatBoxText);
    return false;
  }
  if (v * LengthUnit >= BoxDimZ) {
    Error("Invalid y position");
    return false;
  }
  return true;
}

void TDLGBoxDim::BDisplaceClick() {
  // Both sums are read before either field changes: a text that does not evaluate moves nothing.
  const double x = Metres(Eposx) + EvaluateExpression(Disx.Text) * LengthUnit;
  const double z = Metres(Eposy) + EvaluateExpression(Disz.Text) * LengthUnit;
  // ShowLength records the unrounded sum, so repeated displacements do not pile up the rounding of
  // the shown text.
  ShowLength(Eposx, x);
  ShowLength(Eposy, z);
}

void TDLGBoxDim::BMeshClick() {
  FmEditShape.MeshOptions1Click();
}

void TDLGBoxDim::BResistivityClick() {
  FmEditShape.Resistivity1Click();
}

} // namespace quelmar
