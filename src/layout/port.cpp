/*
 * Carries a port through its life in the editor: copying, editing by dialog, checking against the
 * box walls and deletion. For an edit, PreparePortDialog fills the dialog model, FormShow and the
 * button handlers work on that model alone, and ApplyPortDialog brings the values back. Shapes
 * refer to ports by their index in the list, so whatever changes the list must also correct the
 * shapes' slots. Changes to geometry or direction invalidate the stored results.
 */
#include "layout/port.h"
#include "layout/port_excitation.h"

#include <algorithm>
#include <exception>

#include "layout/layout_services.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {
// Any letter f counts, also inside a longer name: "50+f/1e9" is true, "50" is false.
bool UsesFrequency(const std::string& text) {
  return text.find('f') != std::string::npos || text.find('F') != std::string::npos;
}
} // namespace

// Null entries stay null, so each index means the same port in the copy and the shapes' slots fit
// both lists.
TPortList CopyOfPortList(const TPortList& ports) {
  TPortList copy;
  copy.reserve(ports.size());
  for (const auto& p : ports) {
    copy.push_back(p ? std::make_unique<TEdgePort>() : nullptr);
    if (p) copy.back()->Assign(*p);
  }
  return copy;
}

// Visible and Tag are not copied, so a newly made copy starts hidden and unselected. A new field
// of the port must be added here or copies lose it.
void TEdgePort::Assign(const TEdgePort& source) {
  if (&source == this) return;
  Zo = source.Zo;
  ZoExpRe = source.ZoExpRe;
  ZoExpIm = source.ZoExpIm;
  ExpAmplitude = source.ExpAmplitude;
  ExpPhase = source.ExpPhase;
  Horizontal = source.Horizontal;
  Orientation = source.Orientation;
  Layer = source.Layer;
  PosInHostCond = source.PosInHostCond;
  ListaIndici = source.ListaIndici;
  kind = source.kind;
  KeptOffItsWall = source.KeptOffItsWall;
  Pen.Color = source.Pen.Color;
  Pen.Style = source.Pen.Style;
  Brush.Color = source.Brush.Color;
  Brush.Style = source.Brush.Style;
  Hint = source.Hint;
  ShowHint = source.ShowHint;
  Left = source.Left;
  Top = source.Top;
  Height = source.Height;
  Width = source.Width;
}

// Every field starts with its modified flag false, which ApplyPortDialog relies on to notice an
// edited position. Lengths are shown in the current unit: 0.002 m with a unit of 0.001 m reads 2.
void TEdgePort::PreparePortDialog(TPortDialog& dlg) const {
  dlg.Caption = "Port " + Hint;
  dlg.EReZo = {ZoExpRe.empty() ? FloatToStrF(Zo.Re, FloatFormat::General, 8, 5) : ZoExpRe, false};
  dlg.EImZo = {ZoExpIm.empty() ? FloatToStrF(Zo.Im, FloatFormat::General, 8, 5) : ZoExpIm, false};
  dlg.Orientation = Orientation;
  dlg.Horizontal = Horizontal;
  dlg.kind = kind;
  dlg.EPosition = {FloatToStrF(PosInHostCond / LengthUnit, FloatFormat::General, 8, 5), false};
  dlg.BreferenceVisible = kind == TKindPort::kEdge;
  dlg.RadioDirectionVisible = kind == TKindPort::kInternal;
  dlg.ModalResult = 0;
}

bool TEdgePort::ApplyPortDialog(TPortDialog& dlg, std::string& error) {
  const double fHz = FMinGHz * 1e9; // a frequency-dependent impedance shows its value at f min
  double re = 0.0, im = 0.0, pos = 0.0;
  try {
    re = EvaluateExpressionAt(dlg.EReZo.Text, fHz);
    im = EvaluateExpressionAt(dlg.EImZo.Text, fHz);
    // Read as a plain number, not an expression, so EPositionExit must have evaluated the text
    // before.
    pos = StrToFloat(dlg.EPosition.Text) * LengthUnit;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // A flipped direction counts as a moved port, so the one test at the end covers both. The
  // comparison must come before Orientation is overwritten.
  if (dlg.Orientation != Orientation) dlg.EPosition.Modified = true;
  Orientation = dlg.Orientation;
  // Without the frequency only the value is kept: "50*2" is stored as 100 and shows as 100 next
  // time.
  ZoExpRe = UsesFrequency(dlg.EReZo.Text) ? dlg.EReZo.Text : std::string();
  Zo.Re = re;
  ZoExpIm = UsesFrequency(dlg.EImZo.Text) ? dlg.EImZo.Text : std::string();
  Zo.Im = im;
  PosInHostCond = pos;
  RefreshPlots(false);
  if (dlg.EPosition.Modified) InvalidateResults();
  return true;
}

// The port does not know its index, so deletion looks it up in the list by address.
int TEdgePort::OnDoubleClick(TShapeList& shapes, TPortList& ports) {
  TPortDialog dlg;
  PreparePortDialog(dlg);
  const int result = ProgramLayoutServices().ShowPortDialog(dlg, *this);
  if (result == 20) {
    for (std::size_t i = 0; i < ports.size(); ++i)
      if (ports[i].get() == this) {
        DeletePort(shapes, ports, static_cast<int>(i)); // releases this port: return at once
        return 20;
      }
  }
  return result;
}

// Needs the direction and kind that PreparePortDialog set. Item 0 stands for a true Orientation,
// and OKClick reads it back the same way.
void TPortDialog::FormShow(const std::string& unitName) {
  labUnit = unitName;
  RadioDirectionItemIndex = Orientation ? 0 : 1;
  if (Horizontal) {
    RadioDirectionItems[0] = "on the right";
    RadioDirectionItems[1] = "on the Left";
    GrPositionInHostCondCaption = "Position (distance from Left)";
  } else {
    RadioDirectionItems[0] = "on the Bottom";
    RadioDirectionItems[1] = "on the Top";
    GrPositionInHostCondCaption = "Position (distance from Top)";
  }
  GrPositionInHostCondVisible = kind == TKindPort::kInternal;
}

void TPortDialog::EPositionExit() {
  EPosition.Text = FloatToStr(EvaluateExpressionAt(EPosition.Text, FMinGHz * 1e9));
}

// Other kinds do not show the direction choice, so their Orientation stays as prepared.
void TPortDialog::OKClick() {
  if (kind == TKindPort::kInternal) Orientation = RadioDirectionItemIndex == 0;
  ModalResult = 1;
}

void TPortDialog::CancelClick() {
  ModalResult = 2;
}

void DeletePort(TShapeList& shapes, TPortList& ports, int index) {
  if (index < 0 || index >= static_cast<int>(ports.size())) return;
  ports[static_cast<std::size_t>(index)]->Visible = false;
  ports.erase(ports.begin() + index);
  for (std::size_t i = 0; i < ports.size(); ++i)
    ports[i]->Hint = "P " + std::to_string(i + 1);
  // Slots hold zero-based indices and -1 for none. Deleting index 1 of three ports turns slot 1
  // into -1 and slot 2 into 1, while slot 0 stays.
  for (auto& s : shapes) {
    for (int* slot :
         {&s->PortL, &s->PortR, &s->PortT, &s->PortB, &s->ViaPort, &s->InternalPortV, &s->InternalPortH}) {
      if (*slot == index)
        *slot = -1;
      else if (*slot > index)
        --*slot;
    }
  }
  // A side left without ports has no reference plane any more.
  for (std::size_t side = 0; side < 4; ++side) {
    // Looks at the slots of all shapes, so it must run after they have been corrected; otherwise
    // the deleted port would still count.
    const bool hasPorts = std::any_of(shapes.begin(), shapes.end(), [side](const auto& s) {
      const int slots[4] = {s->PortL, s->PortR, s->PortT, s->PortB};
      return slots[side] >= 0;
    });
    if (!hasPorts) DeEmbDistance[side] = 0;
  }
  // Told last, when the list, names, slots and planes agree again.
  NotifyPortsChanged(static_cast<int>(ports.size()));
  InvalidateResults();
}

// In a 10 mm box a shape at 2 mm, 5 mm wide, has a gap of 2 mm on the left and 3 mm on the right.
// The result is never negative, and an unknown side gives 0.
double EdgeSideWallGap(const TMyShape& s, int side, double boxX, double boxZ) {
  switch (side) {
  case 0:
    return s.Posx > 0 && !OnLowWall(s.Posx, boxX) ? s.Posx : 0.0;
  case 1: {
    const double right = s.Posx + s.Dimx;
    return boxX - 1e-9 > right && !OnHighWall(right, boxX) ? boxX - right : 0.0;
  }
  case 2:
    return s.Posy > 0 && !OnLowWall(s.Posy, boxZ) ? s.Posy : 0.0;
  case 3: {
    const double bottom = s.Posy + s.Dimz;
    return boxZ - 1e-9 > bottom && !OnHighWall(bottom, boxZ) ? boxZ - bottom : 0.0;
  }
  default:
    return 0.0;
  }
}

// Only the four edge slots are examined, so via and internal ports never appear here. Slots that
// are empty or beyond the list are skipped, which makes each returned index valid for `ports`.
std::vector<TPortOffItsWall> EdgePortsOffTheirWalls(const TShapeList& shapes, const TPortList& ports,
                                                    double boxX, double boxZ) {
  std::vector<TPortOffItsWall> off;
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const TMyShape& s = *shapes[k];
    const int slots[4] = {s.PortL, s.PortR, s.PortT, s.PortB};
    for (int side = 0; side < 4; ++side) {
      const int port = slots[side];
      if (port < 0 || port >= static_cast<int>(ports.size())) continue;
      if (const double gap = EdgeSideWallGap(s, side, boxX, boxZ); gap > 0)
        off.push_back({port, static_cast<int>(k), side, gap});
    }
  }
  // The entries were gathered shape by shape, which need not be port order.
  std::sort(off.begin(), off.end(), [](const auto& a, const auto& b) { return a.port < b.port; });
  return off;
}

std::vector<TPortOffItsWall> KeepEdgePortsReadOffTheirWalls(const TShapeList& shapes, const TPortList& ports,
                                                            double boxX, double boxZ) {
  // Flags from an earlier call are cleared first, so that only ports found off their walls now
  // carry one.
  for (const auto& p : ports)
    if (p) p->KeptOffItsWall = false;
  std::vector<TPortOffItsWall> off = EdgePortsOffTheirWalls(shapes, ports, boxX, boxZ);
  for (const TPortOffItsWall& o : off)
    ports[static_cast<std::size_t>(o.port)]->KeptOffItsWall = true;
  return off;
}

// The texts are compared, not their values, so "1" to "1.0" is a change. Equal texts leave the
// project unmarked.
void SetPortExcitation(TEdgePort& port, const std::string& amplitude, const std::string& phase) {
  if (amplitude == port.ExpAmplitude && phase == port.ExpPhase) return;
  port.ExpAmplitude = amplitude;
  port.ExpPhase = phase;
  MarkProjectModified();
}

} // namespace quelmar
