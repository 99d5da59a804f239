// The "Enclosure/dielectrics" tab of the substrate window: walls, the layer commands, the stack
// picture's hover and click, and the 2.5D switch that may slice layers.
#include <algorithm>
#include <optional>

#include "layout/layout_services.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/deembed_planes.h"
#include "project/layer_stack.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/substrate_marks.h"
#include "project/substrate_window.h"
#include "solver/settings_section.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr const char* kThinSliceHint = "Hint:you are slicing (number of vertical subsect.>1) a very thin "
                                       "layer: this may be not necessary, while "
                                       "probably it will raise the computational load";
constexpr const char* kScaleResistivityWarning =
    "Warning: One or more conductors in the layer being modified are settled to have the \"Scale "
    "resistivity\" "
    "option enabled. The \"scale resistivity\" option (in the \"Material Specifications\" windows) should "
    "not be "
    "used if the layer embedding the conductor has more than 1 vertical (y) subsections [Ny>1]";
constexpr const char* kSlicingQuestion =
    "In 3D mode, vertical discontinuities, such as those encountered where there are vias, need a vertical  "
    "mesh, "
    "namely slicing layer. Should I automatically proceed to this slicing? Note: automatic slicing  works "
    "for the "
    "\"worst case\" condition, but large amount of time and computational resources may possibly be saved by "
    "manually removing  slicing from where not strictly necessary";

void ShowError(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

// A remark that holds is listed once; one that no longer holds leaves the log.
void Remark(bool holds, const std::string& text) {
  // Both branches work on the text itself, so a caller must build the same words whether or not
  // the remark holds; otherwise an entry listed earlier stays in the log.
  if (holds)
    LogAddOnce(text);
  else
    FmEvents.Withdraw(text);
}

// Takes the number shown on the layer tabs, not the stack index. The two run in opposite
// directions: display number = NSubs - index - 1.
std::string LossyNonUniformRemark(int displayNumber) {
  return "Remark: be careful; layer " + IntToStr(displayNumber) +
         " includes lossy conductors while being \"non uniform y-subsections\" checked; " +
         " this option works only in an approximate mode for lossy conductors";
}

// Highest layer first, keeping the order within a layer.
void SortShapesByLayer() {
  std::stable_sort(ListaOggetti.begin(), ListaOggetti.end(),
                   [](const auto& a, const auto& b) { return a->DLayer > b->DLayer; });
}

// Call this after the stack has changed, since the captions and the selection come from the new
// stack. The last tab is selected, and CurrentDLayer = 2 is that tab's layer: with NSubs = 6 the
// tabs are 0..2, and tab 2 stands for layer 6 - 2 - 2 = 2. CurrentDLayer is set even when no hook
// is installed.
void TellTabs(TLayerTabsChange::Kind kind, int position) {
  CurrentDLayer = 2;
  if (!DataFormServices.LayerTabsChanged) return;
  TLayerTabsChange change;
  change.kind = kind;
  change.Position = position;
  change.Captions = LayerTabCaptions();
  change.Selected = static_cast<int>(change.Captions.size()) - 1;
  DataFormServices.LayerTabsChanged(change);
}

// In 2.5D mode edge ports belong on path layers (even tab index), via ports on via layers.
void EnablePortTools() {
  // Works from the last tab, the one TellTabs selects, so it follows that call. With NSubs = 6 the
  // last tab is 2, a path layer, and 2.5D mode enables the edge ports; with NSubs = 5 it is tab 1
  // and the via ports are enabled. In 3D mode both tools are on.
  if (!DataFormServices.EnablePortTools) return;
  const int selectedTab = NSubs - 4;
  const bool edge = !Mode25D || selectedTab % 2 == 0;
  DataFormServices.EnablePortTools(edge, !Mode25D || !edge);
}

// The dialog's parts that depend on the analysis mode.
void PrepareLayerDialog(TOKRightDlg& d) {
  d.SubsectionsVisible = !Mode25D;
  d.ShowReminder(false);
  d.Label3 = "Layer thickness [" + LengthUnitName() + "]";
}

// Shows the layer dialog until it is cancelled or every field reads.
std::optional<TLayerValues> RunLayerDialog(TOKRightDlg& d) {
  // A field that does not read brings the same dialog object back with the user's texts still in
  // it, so one typing error does not cost the other entries. A missing hook counts as a cancel,
  // which also keeps the headless program from looping here.
  for (;;) {
    d.ModalResult = 0;
    if (!DataFormServices.ShowLayerDialog || DataFormServices.ShowLayerDialog(d) != mrOk) return std::nullopt;
    try {
      return d.ReadValues();
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
  }
}

void NewLayerFields(TOKRightDlg& d) {
  d.Eer1 = "1";
  d.ESigma = "0";
  d.Emu = "1";
  d.Eh = "1";
  d.ENy = "1";
  d.CbNonUniform = false;
}

// The expression has priority over its value, so a layer defined by a formula shows the formula
// again and not the number it last gave.
std::string ValueText(const std::string& expr, double value) {
  return expr.empty() ? ShortestText(value) : expr;
}

// A field left as the dialog showed it stands for the layer's own value, not for the digits of its
// text (a thickness in the display unit, a factor of 8 digits): OK without an edit changes nothing.
TLayerValues KeepShownValues(TLayerValues v, const TOKRightDlg& d, const TOKRightDlg& shown,
                             const TStackLayer& l) {
  // The comparison is between texts, before and after the dialog. Value and expression are
  // restored together, so they cannot drift apart.
  if (d.Eer1 == shown.Eer1) v.Eps = l.Eps.Re, v.EpsExpr = l.EpsExpr;
  if (d.Emu == shown.Emu) v.Mu = l.Mu.Re, v.MuExpr = l.MuExpr;
  if (d.ESigma == shown.ESigma) v.Sigma = l.Sigma, v.SigmaExpr = l.SigmaExpr;
  if (d.Etand == shown.Etand) v.Tand = l.Tand, v.TandExpr = l.TandExpr;
  if (d.Eh == shown.Eh) v.H = l.H, v.HExpr = l.HExpr;
  // Ny and the factor count as one setting: a change in either takes both from the dialog. The
  // factor's text matters just while its box is ticked. A stored 0.123456789 is shown as
  // 0.12345679, and without this step a plain OK would store the rounded number.
  if (d.ENy == shown.ENy && d.CbNonUniform == shown.CbNonUniform &&
      (!d.CbNonUniform || d.ENonUniform == shown.ENonUniform))
    v.Ny = l.Nfy, v.NfFactor = l.NfFactor;
  return v;
}

// Reads the stack itself, so the new values must already be stored. Each remark is decided again
// on every call, which also withdraws those an edit has settled.
void LayerRemarks(int layer, bool nonUniform) {
  const auto L = static_cast<std::size_t>(layer);
  const bool sliced = NfyLayer[L] > 1;
  bool scaled = false, lossy = false;
  for (const auto& shape : ListaOggetti) {
    if (shape->DLayer != layer) continue;
    scaled = scaled || shape->scaleResistivity != 0;
    // The tiny threshold stands in for a test against zero: a resistivity of 0 is lossless, and
    // any practical value above it counts as lossy.
    lossy = lossy || shape->Resistivity > 1e-80;
  }
  // Thicknesses are in metres, so the limit is 0.1 micrometre.
  Remark(sliced && HLayer[L] <= 1e-7, kThinSliceHint);
  Remark(sliced && scaled, kScaleResistivityWarning);
  Remark(sliced && nonUniform && lossy, LossyNonUniformRemark(NSubs - layer - 1));
}

// After a change of permittivity the cells may be too coarse for the shorter wavelength.
void OfferCellUpdate(const TModeSuggestion& s) {
  // Any answer but Yes leaves the mode fields and the shapes' cells as they are.
  if (MessageDlg("Automatically update the mesh cell size?", mtInformation, {mbYes, mbNo, mbHelp},
                 TDataForm::CellUpdateHelpTopic, mrNo) != mrYes)
    return;
  DataForm.Enapp.SetText(IntToStr(s.FieldNx));
  DataForm.Emapp.SetText(IntToStr(s.FieldNz));
  const double r = static_cast<double>(DefaultCellMicrometres(CellsPerWavelength)) * 1e-6; // [m]
  for (auto& shape : ListaOggetti) {
    // A polygon's cells may only shrink here: a finer size it already has is kept. Other shapes
    // take the default size outright, even if theirs was finer.
    if (shape->Shape() == TNewShapeType::stNPolygon) {
      shape->FracLambdax = std::min(r, shape->FracLambdax);
      shape->FracLambdaz = std::min(r, shape->FracLambdaz);
    } else {
      shape->FracLambdax = shape->FracLambdaz = r;
    }
    // The edge cell (box / ratio) must not be coarser than the cell itself.
    if (shape->FracLambdax < BoxDimX / shape->BorderRatiox)
      shape->BorderRatiox = BoxDimX / shape->FracLambdax;
    // Same rule along z. For a box of 10 mm and a ratio of 20 the edge cell is 0.5 mm; if the cell
    // is now 0.25 mm, the ratio rises to 40 and both become equal.
    if (shape->FracLambdaz < BoxDimZ / shape->BorderRatioz)
      shape->BorderRatioz = BoxDimZ / shape->FracLambdaz;
  }
}

} // namespace

// Item 2 has no flag of its own: it is shown when the wall is neither closed, magnetic nor open.
// EndKindChanges relies on the same numbering.
int TDataForm::RadioTop() const {
  return TopWallClosed ? 0 : TopWallPMC ? 3 : TopWallOpen ? 1 : 2;
}
int TDataForm::RadioBottom() const {
  return BottomWallClosed ? 0 : BottomWallPMC ? 3 : BottomWallOpen ? 1 : 2;
}
// The symmetry flag counts only together with the magnetic wall; without that the item is 0
// whatever the symmetry flag holds.
int TDataForm::RadioRightWall() const {
  return RightWallPMC ? (RightWallSymmetry ? 2 : 1) : 0;
}
int TDataForm::RadioBottomWall() const {
  return LowerWallPMC ? (LowerWallSymmetry ? 2 : 1) : 0;
}

namespace {
// Whether choosing `item` for a stack end changes the wall's kind.
bool EndKindChanges(int item, bool closed, bool open, bool magnetic) {
  // Compares the item with the flags as they were before the edit. Item 2 is the present choice
  // when no flag is set, so any set flag means a change; items outside 0..2 are treated as the
  // magnetic wall.
  switch (item) {
  case 0:
    return !closed;
  case 1:
    return !open;
  case 2:
    return closed || open || magnetic;
  default:
    return !magnetic;
  }
}
// For item 0 a leftover symmetry flag is ignored, in line with how the radio groups read the
// flags.
bool LateralKindChanges(int item, bool magnetic, bool symmetry) {
  switch (item) {
  case 0:
    return magnetic;
  case 1:
    return !magnetic || symmetry;
  default:
    return !magnetic || !symmetry;
  }
}
// kVersion is not among these, so a wall edit does not mark the file version stale.
constexpr unsigned kWallEffects = kClearAsymptotic | kModified | kResultsInvalid | kNoResultFrequencies;
} // namespace

// Shared by the two stack ends. The lateral walls' handlers redraw the layout alone.
void TDataForm::AfterWallChange() {
  DrawDielectricStack();
  RedrawLayout(true);
  VeriFyDeEmbeddingPlanes();
}

// The kind must be compared before EditEnclosureWalls overwrites the flags. Choosing the present
// item again still applies it and redraws, but leaves the results valid.
void TDataForm::SetRadioTop(int item) {
  if (RefusedWhileRunning()) return;
  const bool changes = EndKindChanges(item, TopWallClosed, TopWallOpen, TopWallPMC);
  EditEnclosureWalls([&](TEnclosureWalls& w) { ApplyTopWallItem(w, item); });
  if (changes && !settingCheckBox) MarkProjectChanged(kWallEffects);
  AfterWallChange();
}

void TDataForm::SetRadioBottom(int item) {
  if (RefusedWhileRunning()) return;
  const bool changes = EndKindChanges(item, BottomWallClosed, BottomWallOpen, BottomWallPMC);
  EditEnclosureWalls([&](TEnclosureWalls& w) { ApplyBottomWallItem(w, item); });
  if (changes && !settingCheckBox) MarkProjectChanged(kWallEffects);
  AfterWallChange();
}

// As with the stack ends, the comparison comes before the edit. A switch between items 1 and 2
// changes only the symmetry and still makes the results stale.
void TDataForm::SetRadioRightWall(int item) {
  if (RefusedWhileRunning()) return;
  const bool changes = LateralKindChanges(item, RightWallPMC, RightWallSymmetry);
  EditEnclosureWalls([&](TEnclosureWalls& w) { ApplyRightWallItem(w, item); });
  if (changes && !settingCheckBox) MarkProjectChanged(kWallEffects);
  RedrawLayout(true);
}

void TDataForm::SetRadioBottomWall(int item) {
  if (RefusedWhileRunning()) return;
  const bool changes = LateralKindChanges(item, LowerWallPMC, LowerWallSymmetry);
  EditEnclosureWalls([&](TEnclosureWalls& w) { ApplyLowerWallItem(w, item); });
  if (changes && !settingCheckBox) MarkProjectChanged(kWallEffects);
  RedrawLayout(true);
}

void TDataForm::BAddClick() {
  if (RefusedWhileRunning()) return;
  if (NSubs >= MaxLayers) {
    Beep(BeepKind::Warning);
    ShowError("Cannot add more layers! ");
    return;
  }
  TOKRightDlg& d = OKRightDlg;
  d.GWhereVisible = false;
  // The new bottom layer gets the next display number: with NSubs = 6 the tabs show 1..3 and the
  // caption says Layer 4.
  d.Caption = "Parameters for Layer " + IntToStr(NSubs - 2);
  NewLayerFields(d);
  PrepareLayerDialog(d);
  // The new layer's display number NSubs - 2 has the parity of NSubs.
  if (Mode25D) d.ShowReminder(NSubs % 2 != 0);
  const std::optional<TLayerValues> values = RunLayerDialog(d);
  if (!values) return;
  // Reached only after an OK with readable fields, so a cancelled dialog leaves project and
  // results untouched.
  MarkProjectChanged(kAllEffects);
  AddLayerAtBottom(*values);
  TellTabs(TLayerTabsChange::Kind::Append, -1);
  DrawDielectricStack();
  RedrawLayout(true);
  EnablePortTools();
}

void TDataForm::BInsertClick() {
  if (RefusedWhileRunning()) return;
  // The same limit as in BAddClick: for whole numbers, NSubs > MaxLayers - 1 means NSubs >=
  // MaxLayers.
  if (NSubs > MaxLayers - 1) {
    Beep(BeepKind::Warning);
    ShowError("Cannot add more layers");
    return;
  }
  TOKRightDlg& d = OKRightDlg;
  d.Caption = "Parameters for the new Layer";
  NewLayerFields(d);
  PrepareLayerDialog(d);
  d.ComboWhere.clear();
  // Offers the display numbers of the tabs, so entry j of the list is Layer j + 1.
  for (int k = 1; k <= NSubs - 3; ++k)
    d.ComboWhere.push_back(IntToStr(k));
  d.ComboWhereIndex = 0;
  d.GWhereVisible = true;
  d.RBeforeAfter = 1;
  d.ComboWhereChange();
  const std::optional<TLayerValues> values = RunLayerDialog(d);
  // The dialog object is shared with the other commands, so its position group is hidden again
  // whether or not the user pressed OK.
  d.GWhereVisible = false;
  const int j = d.ComboWhereIndex;
  if (values && j >= 0 && j < static_cast<int>(d.ComboWhere.size())) {
    const bool after = d.RBeforeAfter == 1;
    // The layer count passed is the one after the insertion, because NSubs has not grown yet at
    // this point.
    const int layer = InsertedLayer(j, after, NSubs + 1);
    MarkProjectChanged(kAllEffects);
    InsertLayer(layer, *values);
    // For entry j = 1 the new tab goes to position 2 when inserted after it, and to position 1
    // when inserted before it.
    TellTabs(TLayerTabsChange::Kind::Insert, after ? j + 1 : j);
    SortShapesByLayer();
    DrawDielectricStack();
    RedrawLayout(true);
  }
  EnablePortTools();
}

void TDataForm::BDeleteClick() {
  if (RefusedWhileRunning()) return;
  if (NSubs <= MinLayers) {
    ShowError("Cannot delete any more layer");
    return;
  }
  TFmDeleteDialog& d = FmDeleteDialog;
  d.ComboWhere.clear();
  for (int k = 1; k <= NSubs - 3; ++k)
    d.ComboWhere.push_back(IntToStr(k));
  d.ComboWhereIndex = 0;
  d.ComboWhereChange();
  d.ModalResult = 0;
  if (!DataFormServices.ShowDeleteDialog || DataFormServices.ShowDeleteDialog(d) != mrOk) return;
  const int j = d.ComboWhereIndex;
  if (j < 0 || j >= static_cast<int>(d.ComboWhere.size())) return;
  // Turns the tab position into a stack index, and must use NSubs from before the deletion: with
  // NSubs = 6, entry 0 is layer 4, whose display number is 6 - 4 - 1 = 1.
  const int layer = NSubs - j - 2;
  // Deleting the first tab's layer ends the sense-layer state: flag, menu entry and button are
  // reset together so that they agree.
  if (SenseLayerOn && j == 0) {
    SenseLayerOn = false;
    ProjectView.SenseLayerMenuRemove = false;
    if (DataFormServices.SenseLayerReleased) DataFormServices.SenseLayerReleased();
  }
  MarkProjectChanged(kAllEffects);
  DeleteLayer(layer);
  DrawDielectricStack();
  SortShapesByLayer();
  TellTabs(TLayerTabsChange::Kind::Delete, j);
  RedrawLayout(true);
  EnablePortTools();
}

void TDataForm::ModifyLayer(int index) {
  if (RefusedWhileRunning()) return;
  // The outer layers 1 and NSubs can be edited too, though they have no tab; they just never get
  // the reminder below.
  if (index < 1 || index > NSubs) return;
  const auto L = static_cast<std::size_t>(index);
  TOKRightDlg& d = OKRightDlg;
  PrepareLayerDialog(d);
  const int k = NSubs - index - 1;
  if (Mode25D) d.ShowReminder(k % 2 != 0 && index != 1 && index != NSubs);
  d.GWhereVisible = false;
  d.Caption = "Layer Parameters";
  // LayerNames counts from 0 while the other layer arrays are read from 1, and it may be shorter
  // than the stack; a layer beyond its end shows an empty name.
  d.ELayerName = index - 1 < static_cast<int>(LayerNames.size()) ? LayerNames[L - 1] : std::string();
  d.Eer1 = ValueText(EpsExpr[L], EpsLayer[L].Re);
  d.Emu = ValueText(MuExpr[L], MuLayer[L].Re);
  d.ESigma = ValueText(SigmaExpr[L], SigmaLayer[L]);
  d.Etand = ValueText(TandExpr[L], TandLayer[L]);
  d.Eh = ValueText(HExpr[L], HLayer[L] / LengthUnit);
  d.ENy = IntToStr(NfyLayer[L]);
  // Equal slices have the factor 1 / Ny, so Ny = 4 with 0.25 leaves the box clear and 0.4 ticks
  // it. The first test keeps Ny = 0 out of the division.
  d.CbNonUniform = NfyLayer[L] > 0 && !IsEqualRel(NfFactorLayer[L], 1.0 / NfyLayer[L]);
  if (d.CbNonUniform) d.ENonUniform = FloatToStrF(NfFactorLayer[L], FloatFormat::General, 8, 0);
  // This copy must be taken once all fields are filled and before the dialog runs, because the
  // user edits d itself and KeepShownValues needs the original texts.
  const TOKRightDlg shown = d;
  const std::optional<TLayerValues> values = RunLayerDialog(d);
  if (!values) return;
  // Saved before SetLayerValues overwrites it; it decides at the end whether to offer new cell
  // sizes.
  const double previousEps = EpsLayer[L].Re;
  const TStackLayer before = LayerStack.Layer(index);
  SetLayerValues(index, KeepShownValues(*values, d, shown, before));
  // Only a real change makes the results out of date: a save would drop them.
  if (LayerStack.Layer(index) != before || d.ELayerName != shown.ELayerName) MarkProjectChanged(kAllEffects);
  // In 2.5D mode the subsection fields are hidden, so a ticked box there does not count.
  LayerRemarks(index, d.CbNonUniform && d.SubsectionsVisible);
  // Has to follow SetLayerValues, since the suggestion is computed from the present stack and is
  // reused by OfferCellUpdate.
  const TModeSuggestion s = ShowSuggestion();
  DrawDielectricStack();
  RedrawLayout(true);
  if (DataFormServices.TabControl1Change) DataFormServices.TabControl1Change();
  if (!ListaOggetti.empty() && EpsLayer[L].Re != previousEps) OfferCellUpdate(s);
}

void TDataForm::SetCbTwoAndHalf(bool checked) {
  if (RefusedWhileRunning()) return;
  if (checked == Mode25D) return;
  Mode25D = checked;
  if (DataFormServices.ModeChanged) DataFormServices.ModeChanged(checked);
  // Asked only when the user leaves 2.5D mode with shapes in the layout; any answer but OK keeps
  // the slicing as it is.
  if (!settingCheckBox && !checked && !ListaOggetti.empty() &&
      MessageDlg(kSlicingQuestion, mtInformation, mbOKCancel, 0, mrCancel) == mrOk)
    SliceOccupiedLayers();
  DrawDielectricStack();
  if (DataFormServices.TabControl1Change) DataFormServices.TabControl1Change();
  if (!settingCheckBox) {
    MarkProjectChanged(kAllEffects);
    // Path layers have no thickness of their own in 2.5D: slicing means nothing there.
    if (checked) {
      // The edit is made on a copy that then replaces the whole stack. The factor 1 matches 1 / Ny
      // for Ny = 1, so ModifyLayer shows these layers as uniform.
      TLayerStack stack = LayerStack;
      for (int i = 1; i <= NSubs; ++i) {
        stack.NfyLayer[static_cast<std::size_t>(i)] = 1;
        stack.NfFactorLayer[static_cast<std::size_t>(i)] = 1;
      }
      ReplaceLayerStack(stack);
    }
  }
  RedrawLayout(true);
}

void TDataForm::DrawDielectricStack() {
  Picture = quelmar::DrawDielectricStack(Image1Width, Image1Height, Image1Height / 15, Image1Height / 3,
                                         TextHeight);
  // The old position belongs to the previous picture. Until the mouse moves again, a click does
  // nothing rather than opening a wrong layer.
  HoveredImageItem = -1;
  // The shown item is found again by its layer index, because positions in the list may differ
  // after a redraw.
  const auto shown = std::find_if(Picture.ImageItems.begin(), Picture.ImageItems.end(),
                                  [this](const TImageItem& item) { return item.index == ShownImageLayer; });
  if (shown != Picture.ImageItems.end()) {
    ShowImageItem(*shown);
  } else {
    // The item is gone (a deleted layer): the group's texts at rest.
    ShownImageLayer = -1;
    GData = "Data about.....";
    Lthk = "Thickness:";
    Ler = "Permittivity:";
    lmur = "Mag. perm.:";
    LSigma = "Conductivity:";
    ltand = "tand:";
    LNy = "Ny:";
  }
  NotifyChanged();
}

void TDataForm::ShowImageItem(const TImageItem& item) {
  ShownImageLayer = item.index;
  GData = "Data about " + item.tipo;
  Lthk = "thickness: " + item.t + " " + LengthUnitName();
  Ler = "permitt. : " + item.er;
  lmur = "mag. perm. : " + item.mu;
  LSigma = "sigma:     " + item.sigma + " S/m";
  ltand = "tand :     " + item.tand;
  LNy = "Ny:        " + item.Ny;
}

void TDataForm::Image1MouseMove(int x, int y) {
  // Off every item the result is negative: a click then has no effect, while the group keeps the
  // data last shown.
  HoveredImageItem = FindImageItem(Picture.ImageItems, x, y);
  if (HoveredImageItem < 0) return;
  ShowImageItem(Picture.ImageItems[static_cast<std::size_t>(HoveredImageItem)]);
}

void TDataForm::Image1Click() {
  if (HoveredImageItem < 0 || HoveredImageItem >= static_cast<int>(Picture.ImageItems.size())) return;
  // A click on a wall edits the outer layer beyond it.
  ModifyLayer(Picture.ImageItems[static_cast<std::size_t>(HoveredImageItem)].index);
}

void TDataForm::ListView1Click(int entry) {
  // Each entry edits the layer it was listed for, whatever the list leaves out.
  if (entry < 0 || entry >= static_cast<int>(Picture.ListView1.size())) return;
  ModifyLayer(Picture.ListView1[static_cast<std::size_t>(entry)].Layer);
}

void MarkProjectChanged(unsigned effects) {
  // kModified is the master bit: without it the other effects are ignored. With kWallEffects the
  // call passes on StaleResults, StaleResultFrequencies and StaleAsymptotic.
  if (!(effects & kModified)) return;
  MarkProjectModified(((effects & kResultsInvalid) ? StaleResults : StaleNone) |
                      ((effects & kVersion) ? StaleFileVersion : StaleNone) |
                      ((effects & kNoResultFrequencies) ? StaleResultFrequencies : StaleNone) |
                      ((effects & kClearAsymptotic) ? StaleAsymptotic : StaleNone));
}

} // namespace quelmar
