/*
 * Keeps the sweep, mode, mesh-limit and frequency-list controls of a settings form in step with
 * the shared solver state. For the sweep fields, Change handlers react while text is typed and
 * ignore what does not parse, while Exit handlers complain and put the value in force back. Sweep,
 * mode counts and options change through the Edit functions, and MarkProjectChanged records what
 * that makes stale. Handlers that alter these begin with RefusedWhileRunning, so a running
 * simulation keeps its input. ShowSolverData fills the form from a loaded section, and
 * CollectSolverData hands its boxes and wall choices back.
 */
#include "project/substrate_window.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/deembed_planes.h"
#include "project/mesh_options.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/substrate_marks.h"
#include "solver/settings_section.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TDataForm DataForm;
TDataFormServices DataFormServices;

namespace {

void ShowError(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

std::string General8(double value) {
  return FloatToStrF(value, FloatFormat::General, 8, 0);
}

// Value of a field's text, or nothing when the text does not (yet) evaluate.
std::optional<double> TryEvaluate(const std::string& text) {
  try {
    return EvaluateExpression(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Whether a typed sweep end is the one in force: the field's own text of it reads back well within
// this, and any other value is taken as typed. A relative tolerance would keep a prefix applied
// while typing ("9.9999") for the whole value ("9.99995").
bool SameFrequency(double typed, double inForce) {
  return std::abs(typed - inForce) < 1e-9; // [GHz]
}

} // namespace

bool ObjectsOnViaLayers() {
  if (!Mode25D) return false;
  return std::any_of(ListaOggetti.begin(), ListaOggetti.end(), [](const auto& shape) {
    // The display number, counted downwards from 0 at the top inner layer: with NSubs = 8 a shape
    // on layer 5 has k = 2 and counts as a via, one on layer 6 has k = 1 and does not. Number 0 is
    // even too, but k >= 2 leaves it out.
    const int k = NSubs - shape->DLayer - 1;
    return k >= 2 && k <= 48 && k % 2 == 0;
  });
}

TModeSuggestion SuggestInvolvedModes() {
  TModeSuggestion s;
  s.Nx = SuggestedAsymptoticModes(BoxDimX, NMax);
  s.Nz = SuggestedAsymptoticModes(BoxDimZ, MMax);
  // Vias couple the levels through many more modes than planar conductors do.
  if (ObjectsOnViaLayers()) {
    // With NMax = 100 a suggestion of 20 becomes 30 with vias and 32 for the fields; with NMax =
    // 31 it stops at 30 and 31.
    s.Nx = std::min(s.Nx + 10, NMax);
    s.Nz = std::min(s.Nz + 10, MMax);
  }
  s.FieldNx = std::min(s.Nx + 2, NMax);
  s.FieldNz = std::min(s.Nz + 2, MMax);
  return s;
}

bool TDataForm::CkAutomaticDembd() const {
  return DeembedOn;
}
bool TDataForm::CbApprox() const {
  return AsymptoticOn;
}
bool TDataForm::CbSaveAsymp() const {
  return KeepAsymptoticInfo;
}
bool TDataForm::CbTwoAndHalf() const {
  return Mode25D;
}
bool TDataForm::LNyVisible() const {
  return !Mode25D;
}

// True means the edit was refused and the caller must return at once, before it changes anything.
// The fields ShowSweep covers get the values in force back, so they do not show something the run
// does not use.
bool TDataForm::RefusedWhileRunning() {
  if (!SimulationRunning()) return false;
  Beep();
  ShowSweep();
  RefreshStep();
  NotifyChanged();
  return true;
}

void TDataForm::RefreshStep() {
  LabDeltaF = "Step " + General8(SweepStepGHz(FrequencyPlan)) + " GHz";
}

void TDataForm::ShowSweep() {
  EStartf.SetText(FloatToStr(FMinGHz));
  EStop.SetText(FloatToStr(FMaxGHz));
  EStep.SetText(IntToStr(NStep));
  Enmax.SetText(IntToStr(NMax));
  Emmax.SetText(IntToStr(MMax));
}

TModeSuggestion TDataForm::ShowSuggestion() {
  const TModeSuggestion s = SuggestInvolvedModes();
  Labsuggnapp = IntToStr(s.Nx);
  Labsuggmapp = IntToStr(s.Nz);
  // Default cell: the wavelength in the densest layer over the cells per wavelength, in the
  // display unit.
  const double epsMax = MaxLayerPermittivity(EpsLayer, NSubs);
  const double cell = SpeedOfLight / (FMaxGHz * 1e9 * CellsPerWavelength * epsMax * LengthUnit);
  if (std::isfinite(cell) && cell > 0) FmMeshOption.Ex = FmMeshOption.Ez = FloatToStr(cell);
  return s;
}

void TDataForm::EStartfChange() {
  if (RefusedWhileRunning()) return;
  // Only a value leaving the field would keep is applied while typing: a start frequency of
  // zero or below never reaches the sweep.
  const std::optional<double> v = TryEvaluate(EStartf.Text);
  if (v && *v >= 1e-9 && !SameFrequency(*v, FMinGHz)) {
    EditFrequencyPlan([&](TFrequencyPlan& p) { p.FMinGHz = *v; });
    MarkProjectChanged(kModified | kResultsInvalid);
  }
  RefreshStep();
}

void TDataForm::EStartfExit() {
  if (RefusedWhileRunning()) return;
  const std::optional<double> parsed = TryEvaluate(EStartf.Text);
  if (!parsed) {
    ShowError("Start Frequency: Wrong format!");
    EStartf.SetText(FloatToStr(FMinGHz));
    return;
  }
  double v = *parsed;
  // Zero, or anything within 1e-9 of it, becomes 0.01 GHz; a negative value beyond that is refused
  // below.
  if (std::abs(v) < 1e-9) v = 0.01;
  if (v < 0) {
    ShowError("Start Frequency: the frequency must be greater than zero!");
    EStartf.SetText(FloatToStr(FMinGHz));
    RefreshStep();
    return;
  }
  if (!SameFrequency(v, FMinGHz)) {
    EditFrequencyPlan([&](TFrequencyPlan& p) { p.FMinGHz = v; });
    MarkProjectChanged(kModified | kResultsInvalid);
  }
  // Outside the block above, since a typed 0 must be replaced in the field even when 0.01 GHz was
  // already in force.
  if (std::abs(*parsed) < 1e-9) EStartf.SetText(FloatToStr(FMinGHz));
  RefreshStep();
}

void TDataForm::EStopChange() {
  if (RefusedWhileRunning()) return;
  const std::optional<double> v = TryEvaluate(EStop.Text);
  if (!v) return;
  MarkProjectChanged(kModified | kResultsInvalid);
  // The label previews the typed top frequency; the sweep keeps its own until the field is left.
  const double step = NStep >= 2 ? (*v - FMinGHz) / (NStep - 1) : 0;
  LabDeltaF = "Step " + General8(step) + " GHz";
}

void TDataForm::EStopExit() {
  if (RefusedWhileRunning()) return;
  const std::optional<double> parsed = TryEvaluate(EStop.Text);
  if (!parsed) {
    ShowError("Stop Frequency: Wrong format!");
    EStop.SetText(FloatToStr(FMaxGHz));
    return;
  }
  double v = *parsed;
  if (std::abs(v) < 1e-20) v = 1e-9;
  // Leaving the field with its value unchanged ends here, before NewStopFrequency could mark the
  // results invalid or ask about the mesh.
  if (SameFrequency(v, FMaxGHz)) return;
  if (v <= 0) {
    // A top frequency at or below zero is never taken; the field shows the one in force.
    EStop.SetText(FloatToStr(FMaxGHz));
    RefreshStep();
    return;
  }
  NewStopFrequency(v);
  RefreshStep();
}

void TDataForm::NewStopFrequency(double v) {
  if (v < FMinGHz) MessageDlg("fmax MUST be greater than fmin", mtWarning, {mbOK}, 0);
  MarkProjectChanged(kModified | kResultsInvalid | kVersion);
  EditFrequencyPlan([&](TFrequencyPlan& p) { p.FMaxGHz = v; });
  // Runs after the plan holds the new frequency, because the default cell it works out reads
  // FMaxGHz.
  const TModeSuggestion s = ShowSuggestion();
  VeriFyDeEmbeddingPlanes();
  bool update = false;
  const bool mainShown = !DataFormServices.MainFormShown || DataFormServices.MainFormShown();
  // With the main window hidden, or while optimizing, the cells are updated without a question.
  // Otherwise the question comes only when there are shapes, and an answer other than OK leaves
  // cells and involved modes as they are.
  if (!mainShown || Optimizing) {
    update = true;
  } else if (!ListaOggetti.empty()) {
    update = MessageDlg("Automatically update the mesh cell size according to the new value of fmax?",
                        mtInformation, {mbNo, mbOK, mbHelp}, CellUpdateHelpTopic, mrNo) == mrOk;
  }
  if (update && !ListaOggetti.empty()) {
    Enapp.SetText(IntToStr(s.FieldNx));
    Emapp.SetText(IntToStr(s.FieldNz));
    EditModeCounts([&](TModeCounts& m) { m.NMaxApp = s.FieldNx, m.MMaxApp = s.FieldNz; });
    UpdateShapeCellSizes();
  }
}

void TDataForm::UpdateShapeCellSizes() {
  const double r = static_cast<double>(DefaultCellMicrometres(CellsPerWavelength)) * 1e-6; // [m]
  for (auto& shape : ListaOggetti) {
    // A polygon's cells can only shrink here, so a finer size set before survives. Other shapes
    // start over from the default, capped at a third of the box: with a 5 mm default and a 9 mm
    // box they get 3 mm.
    if (shape->Shape() == TNewShapeType::stNPolygon) {
      shape->FracLambdax = std::min(r, shape->FracLambdax);
      shape->FracLambdaz = std::min(r, shape->FracLambdaz);
    } else {
      shape->FracLambdax = std::min(r, BoxDimX / 3);
      shape->FracLambdaz = std::min(r, BoxDimZ / 3);
    }
    if (DataFormServices.DisableResultCommands) DataFormServices.DisableResultCommands();
    MarkProjectChanged(kModified | kVersion | kNoResultFrequencies | kResultsInvalid);
  }
  ClearAsymptoticInfo();
}

void TDataForm::EStepChange() {
  if (RefusedWhileRunning()) return;
  std::int32_t v = 0;
  if (!TryStrToInt(EStep.Text, v)) return;
  if (v != NStep) MarkProjectChanged(kModified | kResultsInvalid);
  EditFrequencyPlan([&](TFrequencyPlan& p) { p.NStep = std::max(v, 1); });
  if (v < 1) EStep.SetText(IntToStr(NStep));
  RefreshStep();
}

void TDataForm::EStepExit() {
  if (RefusedWhileRunning()) return;
  std::int32_t v = 0;
  if (!TryStrToInt(EStep.Text, v)) {
    ShowError("Num. POints: Wrong format!");
    EStep.SetText(IntToStr(NStep));
    return;
  }
  EStepChange();
  EStep.SetText(IntToStr(NStep));
}

// Serves both mode fields through a pointer to the count, so NMax and MMax follow the same rules.
// While typing, text that is no integer is passed over in silence; on leaving, it is reported and
// replaced by the count in force.
void TDataForm::ModeCountChange(TEditField& field, int TModeCounts::*count, bool leaving,
                                const char* wrongFormat) {
  if (RefusedWhileRunning()) return;
  std::int32_t v = 0;
  if (!TryStrToInt(field.Text, v)) {
    if (leaving) {
      ShowError(wrongFormat);
      field.SetText(IntToStr(ModeCounts.*count));
    }
    return;
  }
  if (v != ModeCounts.*count) MarkProjectChanged(kModified | kResultsInvalid);
  EditModeCounts([&](TModeCounts& m) { m.*count = v; });
}

void TDataForm::EnmaxChange() {
  ModeCountChange(Enmax, &TModeCounts::NMax, false, "");
  // InvolvedModesExit refuses more involved modes than NMax, so when NMax drops below them their
  // field is set to 5. With the approximation off the field is left as it is.
  if (NMax < NMaxApp && AsymptoticOn) Enapp.SetText("5");
}
void TDataForm::EnmaxExit() {
  ModeCountChange(Enmax, &TModeCounts::NMax, true, "Num. Modes x direct.: Wrong format!");
  if (NMax < NMaxApp && AsymptoticOn) Enapp.SetText("5");
}
void TDataForm::EmmaxChange() {
  ModeCountChange(Emmax, &TModeCounts::MMax, false, "");
  if (MMax < MMaxApp && AsymptoticOn) Emapp.SetText("5");
}
void TDataForm::EmmaxExit() {
  ModeCountChange(Emmax, &TModeCounts::MMax, true, "Num. Modes z direct.: Wrong format!");
  if (MMax < MMaxApp && AsymptoticOn) Emapp.SetText("5");
}

void TDataForm::InvolvedModesExit(TEditField& field, int TModeCounts::*count, int limit,
                                  const char* direction) {
  if (RefusedWhileRunning()) return;
  std::int32_t v = 0;
  if (!TryStrToInt(field.Text, v)) {
    Beep();
    ShowError("Wrong Format");
    return;
  }
  // The count in force returns to the field, so with NMax = 40 a typed 41 or 2 changes nothing.
  // Text that is no integer, in contrast, stays as typed.
  if (v < 3 || v > limit) {
    field.SetText(IntToStr(ModeCounts.*count));
    Beep(BeepKind::Error);
    ShowError(std::string("Bad value of \"Involved modes\" in ") + direction +
              " direction for asymptotic evaluation: the number of the involved modes ranges from 3 to " +
              IntToStr(limit));
    return;
  }
  // An unchanged count must stop here, or entering the same number again would drop the asymptotic
  // information.
  if (v == ModeCounts.*count) return;
  EditModeCounts([&](TModeCounts& m) { m.*count = v; });
  MarkProjectChanged(kModified | kResultsInvalid | kVersion | kClearAsymptotic);
}

void TDataForm::EnappChange() {
  InvolvedModesExit(Enapp, &TModeCounts::NMaxApp, NMax, "x");
}
void TDataForm::EmappChange() {
  InvolvedModesExit(Emapp, &TModeCounts::MMaxApp, MMax, "z");
}

// Both boxes are kept with the project ("//Options="): a change is an edit to save or ask about.
// Whether results computed before still stand is their fingerprint's to say (the approximation
// enters it, keeping the matrices does not).
void TDataForm::SetCbApprox(bool checked) {
  if (RefusedWhileRunning()) return;
  if (checked == AsymptoticOn) return;
  EditSolverOptions([&](TSolverOptions& o) { o.AsymptoticOn = checked; });
  if (!settingCheckBox) MarkProjectChanged(kModified | kVersion);
}
void TDataForm::SetCbSaveAsymp(bool checked) {
  if (RefusedWhileRunning()) return;
  if (checked == KeepAsymptoticInfo) return;
  EditSolverOptions([&](TSolverOptions& o) { o.KeepAsymptoticInfo = checked; });
  if (!settingCheckBox) MarkProjectChanged(kModified | kVersion);
}
void TDataForm::BDiscardClick() {
  if (RefusedWhileRunning()) return;
  ClearAsymptoticInfo();
}

void TDataForm::SetCkAutomaticDembd(bool checked) {
  if (RefusedWhileRunning()) return;
  EditSolverOptions([&](TSolverOptions& o) { o.DeembedOn = checked; });
  ClearUnusedReferencePlanes();
  if (!settingCheckBox) MarkProjectChanged(kAllEffects);
}

void TDataForm::BapplyClick() {
  if (RefusedWhileRunning()) return;
  // The suggestion is raised to at least 16: 9 gives 16, while 24 stays 24. EnmaxChange then
  // carries the text into the mode counts and marks the results invalid if the count differs.
  Enmax.SetText(IntToStr(std::max(SuggestedModesX, 16)));
  EnmaxChange();
  Emmax.SetText(IntToStr(std::max(SuggestedModesZ, 16)));
  EmmaxChange();
}

void TDataForm::SetCBAutoDel(bool checked) {
  if (RefusedWhileRunning()) return;
  CBAutoDel = checked;
  std::int32_t limit = 0;
  // Unticking sets 1000 but leaves the text of ELimit alone, so ticking again brings the typed
  // limit back. If that text is no integer, BandMax keeps the value it has.
  if (!checked)
    BandMax = 1000;
  else if (TryStrToInt(ELimit.Text, limit))
    BandMax = limit;
  MarkProjectChanged(kModified | kResultsInvalid | kClearAsymptotic);
}

void TDataForm::ELimitChange() {
  if (RefusedWhileRunning()) return;
  std::int32_t limit = 0;
  // No lower bound while typing: 120 passes through 1 and 12, and raising those to 16 would spoil
  // the entry. ELimitExit applies the bound.
  if (TryStrToInt(ELimit.Text, limit) && limit != BandMax) {
    BandMax = limit;
    MarkLimitChanged();
  }
}

void TDataForm::MarkLimitChanged() const {
  // The project keeps the limit while the box is ticked; it merges mesh lines, so another limit
  // is another mesh, as the box's tick is.
  if (CBAutoDel) MarkProjectChanged(kModified | kResultsInvalid | kClearAsymptotic);
}

void TDataForm::ELimitExit() {
  if (RefusedWhileRunning()) return;
  // Kept so that raising the limit to 16 counts as a change, for ELimitChange may already have
  // stored 12. A conversion error on the next line leaves BandMax untouched and ends the handler.
  const int before = BandMax;
  BandMax = StrToInt(ELimit.Text); // the platform's conversion error for a non-integer
  // Fewer than 16 cells across the box would merge every edge mesh.
  BandMax = std::max(BandMax, 16);
  ELimit.SetText(IntToStr(BandMax));
  if (BandMax != before) MarkLimitChanged();
}

void TDataForm::SetCbAutoZentrix(bool checked) {
  CbAutoZentrix = checked;
  Label3Enabled = !checked;
}

void TDataForm::CbAutoZentrixClick(bool checked) {
  if (checked == CbAutoZentrix) return;
  SetCbAutoZentrix(checked);
  MarkProjectModified();
}

void TDataForm::CkSaveMatrixClick(bool checked) {
  if (checked == CkSaveMatrix) return;
  CkSaveMatrix = checked;
  MarkProjectModified();
}

void TDataForm::CbAlwaysUseSuggmodesClick(bool checked) {
  if (checked == cbAlwaysUseSuggmodes) return;
  cbAlwaysUseSuggmodes = checked;
  MarkProjectModified();
}

// ListofFreq mirrors UserFrequencyList row by row, which BDelFreqClick relies on when it erases
// one index from both. Refilling drops the selection.
void TDataForm::FillFrequencyList() {
  ListofFreq.clear();
  for (double f : UserFrequencyList)
    ListofFreq.push_back(General8(f));
  ListofFreqIndex = -1;
}

void TDataForm::SetCbUseFreqList(bool checked) {
  if (RefusedWhileRunning()) return;
  CbUseFreqList = checked;
  GRFreqListVisible = checked;
  // Unticking discards the list in the plan, and ticking starts a new one from the points of the
  // even sweep, so former entries do not come back. While settingCheckBox is set, the plan's list
  // stays as loaded in both cases.
  if (!checked) {
    if (!settingCheckBox) EditFrequencyPlan([](TFrequencyPlan& p) { p.UserFrequencyList.clear(); });
    return;
  }
  ListofFreq.clear();
  SetCbAutoZentrix(false);
  if (!settingCheckBox) {
    EditFrequencyPlan([](TFrequencyPlan& p) { p.UserFrequencyList = TSweepSequence::Even(p).Frequencies(); });
  }
  FillFrequencyList();
}

void TDataForm::BAddFreqClick() {
  if (RefusedWhileRunning()) return;
  const double value = EvaluateExpression(EAddingFreq.Text); // the parser's error ends the command
  MarkProjectModified();
  // Taken before the edit, because the sweep's ends move only when the new value exceeds the
  // former top. Adding 4 to 1, 2, 3 moves them to 1 and 4; adding 2.5 moves nothing.
  const double largest = UserFrequencyList.empty() ? 0 : UserFrequencyList.back();
  std::vector<double> list = UserFrequencyList;
  list.push_back(value);
  std::sort(list.begin(), list.end());
  // No two frequencies of the list within the relative tolerance.
  EditFrequencyPlan([&](TFrequencyPlan& p) {
    p.UserFrequencyList.clear();
    for (double f : list)
      if (p.UserFrequencyList.empty() || !IsEqualRel(f, p.UserFrequencyList.back()))
        p.UserFrequencyList.push_back(f);
  });
  FillFrequencyList();
  if (UserFrequencyList.back() <= largest + 1e-9) return;
  // A new top of the list moves the sweep's ends to the list's.
  EStartf.SetText(FloatToStr(UserFrequencyList.front()));
  EStop.SetText(FloatToStr(UserFrequencyList.back()));
  // The Exit handlers put both ends through the normal checks. A changed top also goes through
  // NewStopFrequency, which refreshes the suggestion labels, so both must run before the labels
  // are read below.
  EStartfExit();
  EStopExit();
  std::int32_t nx = 0, nz = 0;
  if (TryStrToInt(Labsuggnapp, nx)) EditModeCounts([&](TModeCounts& m) { m.NMaxApp = nx + 2; });
  if (TryStrToInt(Labsuggmapp, nz)) EditModeCounts([&](TModeCounts& m) { m.MMaxApp = nz + 2; });
}

void TDataForm::ListofFreqClick(int index) {
  if (EmbeddedMode) return;
  const bool valid = index >= 0 && index < static_cast<int>(ListofFreq.size());
  ListofFreqIndex = valid ? index : -1;
  BDelFreqEnabled = valid;
  if (valid) ListofFreqHint = ListofFreq[static_cast<std::size_t>(index)];
}

void TDataForm::BDelFreqClick() {
  if (RefusedWhileRunning()) return;
  const int i = ListofFreqIndex;
  if (i >= 0 && i < static_cast<int>(ListofFreq.size()) && i < static_cast<int>(UserFrequencyList.size())) {
    // Erased from the plan and from the shown list together, to keep their rows matched. Unlike
    // adding, deleting leaves the sweep's ends where they are.
    EditFrequencyPlan([&](TFrequencyPlan& p) { p.UserFrequencyList.erase(p.UserFrequencyList.begin() + i); });
    ListofFreq.erase(ListofFreq.begin() + i);
    MarkProjectModified();
  }
  ListofFreqIndex = -1;
  BDelFreqEnabled = false;
}

void TDataForm::ListofFreqKeyDown(int key) {
  if (RefusedWhileRunning()) return;
  constexpr int kDeleteKey = 46;
  if (key == kDeleteKey) BDelFreqClick();
}

// False means that the former name stays. The set of forbidden characters is built with its length
// of 5 because it contains a NUL: without the count the string would end there, and line breaks
// would get through.
bool TDataForm::SetEOutFileName(const std::string& name) {
  if (RefusedWhileRunning()) return false;
  // The base name is joined to the project's folder: it must stay a plain file name there, and
  // one line of the project file.
  const bool plain = !name.empty() && name != "." && name != ".." &&
                     name.find_first_of(std::string("/\\\0\r\n", 5)) == std::string::npos;
  if (!plain) {
    ShowError("Invalid output file name: " + name + " (a plain file name in the project's folder is needed)");
    return false;
  }
  EOutFileName = name;
  return true;
}

void TDataForm::ShowSolverData(const SolverSectionData& data) {
  // While this is set, SetCbUseFreqList neither replaces nor clears the frequency list in the
  // plan. It must be reset at the end, or later ticks by the user would not reach the plan.
  settingCheckBox = true;
  ShowSweep();
  Enapp.SetText(IntToStr(NMaxApp));
  Emapp.SetText(IntToStr(MMaxApp));
  ELimit.SetText(IntToStr(BandMax));
  CBAutoDel = data.CBAutoDel;
  // Must come ahead of SetCbUseFreqList, which clears this tick when a list is in use.
  SetCbAutoZentrix(data.CbAutoZentrix);
  cbAlwaysUseSuggmodes = data.cbAlwaysUseSuggmodes;
  SetCbUseFreqList(data.CbUseFreqList);
  settingCheckBox = false;
  RefreshStep();
}

// Only boxes and wall choices are copied; the sweep, the mode counts and the limit live in the
// shared state that the handlers edit directly.
void TDataForm::CollectSolverData(SolverSectionData& data) const {
  data.CBAutoDel = CBAutoDel;
  data.CbAutoZentrix = CbAutoZentrix;
  data.cbAlwaysUseSuggmodes = cbAlwaysUseSuggmodes;
  data.CbUseFreqList = CbUseFreqList;
  data.TopWallItem = RadioTop();
  data.BottomWallItem = RadioBottom();
  data.RightWallItem = RadioRightWall();
  data.LowerWallItem = RadioBottomWall();
}

} // namespace quelmar
