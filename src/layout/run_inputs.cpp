#include "layout/run_inputs.h"

#include <cstring>
#include <vector>

#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/exprparser.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

void TRunInputsSum::Bytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (; size >= 8; bytes += 8, size -= 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes, 8);
    Word(w);
  }
  if (size == 0) return;
  std::uint64_t w = 0;
  std::memcpy(&w, bytes, size);
  Word(w);
}

void TRunInputsSum::Expression(const std::string& text) {
  Text(text);
  // A text met before reads what it read then: shapes share their material texts.
  if (text.empty() || !compiled_.insert(text).second) return;
  try {
    for (std::string& name : ExprParser.VariablesRead(text))
      read_.insert(std::move(name));
  } catch (const std::exception&) {
    // A text that does not compile reads nothing yet: a variable defined later makes it compile,
    // and its value then enters the sum.
  }
}

void TRunInputsSum::DefinedByThisSum(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  defined_.insert(std::move(upper));
}

std::uint64_t TRunInputsSum::Close(const TParser& parser) {
  for (const std::string& name : read_) {
    if (defined_.count(name) != 0) continue;
    Text(name);
    if (const std::optional<double> v = parser.Value(name))
      Value(*v);
    else
      Text("(none)");
  }
  return sum_;
}

namespace {

void AddShape(TRunInputsSum& sum, const TMyShape& s) {
  sum.Value(s.Shape());
  sum.Value(s.numPoints());
  sum.Value(s.RPoints.size());
  for (const TRealPoint& p : s.RPoints) {
    sum.Value(p.x);
    sum.Value(p.y);
  }
  // Geometry typed with variables: the values above are what a run meshes, the texts and the
  // variables they read are what the variables sheet evaluates them from.
  sum.Value(s.SPoints.size());
  for (const TExpPoint& p : s.SPoints) {
    sum.Expression(p.x);
    sum.Expression(p.y);
  }
  for (const std::string* text : {&s.PosxExp, &s.PosyExp, &s.DimxExp, &s.DimzExp})
    sum.Expression(*text);
  for (double v :
       {s.Posx,        s.Posy,  s.Dimx,      s.Dimz,        s.BorderxL,    s.BorderxR,     s.BorderyT,
        s.BorderyB,    s.Optdx, s.Optdy,     s.FracLambdax, s.FracLambdaz, s.BorderRatiox, s.BorderRatioz,
        s.Resistivity, s.epsr,  s.scaleFact, s.gm,          s.tau,         s.tand,         s.ctrlPlane()})
    sum.Value(v);
  // A conductor's or brick's material values given by expressions are evaluated at every frequency.
  for (const std::string* text : {&s.ResistivityExp, &s.epsrExp, &s.gmExp, &s.tauExp, &s.tandExp})
    sum.Expression(*text);
  for (int v : {s.Material, s.PortL, s.PortR, s.PortT, s.PortB, s.ViaPort, s.InternalPortV, s.InternalPortH,
                s.DLayer, s.ctrlLayer, s.numCellx, s.numCellz})
    sum.Value(v);
  for (bool v : {s.Active(), s.HorizChan(), s.UniformMesh, s.noShadowMesh})
    sum.Value(v);
  for (std::uint8_t v : {s.DrawBorderx, s.DrawBorderz, s.scaleResistivity, s.ForceSkinEffect})
    sum.Value(v);
}

void AddPort(TRunInputsSum& sum, const TEdgePort& p) {
  sum.Value(p.kind);
  sum.Value(p.Horizontal);
  sum.Value(p.Orientation);
  sum.Value(p.Layer);
  sum.Value(p.PosInHostCond);
  sum.Value(p.KeptOffItsWall);
}

// The stack as the user set it: each value's expression when it has one (the value beside it is
// what the last run evaluated), else the value.
void AddStack(TRunInputsSum& sum, const TLayerStack& st) {
  sum.Value(st.NSubs);
  for (int k = 1; k <= st.NSubs && k <= MaxLayers; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const auto value = [&sum](const std::string& text, const auto& v) {
      sum.Expression(text);
      if (text.empty()) sum.Value(v);
    };
    value(st.EpsExpr[u], st.EpsLayer[u]);
    value(st.MuExpr[u], st.MuLayer[u]);
    value(st.SigmaExpr[u], st.SigmaLayer[u]);
    value(st.TandExpr[u], st.TandLayer[u]);
    value(st.HExpr[u], st.HLayer[u]);
    sum.Value(st.NfyLayer[u]);
    sum.Value(st.NfFactorLayer[u]);
  }
}

std::uint64_t Fingerprint(bool withBand) {
  TRunInputsSum sum;
  // The run sets "f" itself at every frequency.
  sum.DefinedByThisSum("f");
  sum.Value(BoxDimX);
  sum.Value(BoxDimZ);
  sum.Value(LengthUnit); // thickness expressions are in display units
  sum.Value(Mode25D);
  sum.Value(SenseLayerOn);
  sum.Value(SenseLayerResistivity);
  sum.Value(AutoResizeRects);
  sum.Value(BandMax);
  sum.Value(DeEmbDistance);
  sum.Value(RadioCalibrationIndex);
  sum.Value(HStdBoxSize);
  sum.Value(VStdBoxSize);
  sum.Value(ListaOggetti.size());
  for (const auto& s : ListaOggetti)
    AddShape(sum, *s);
  sum.Value(ListaPorte.size());
  for (const auto& p : ListaPorte)
    AddPort(sum, *p);
  AddStack(sum, LayerStack);
  if (withBand) {
    sum.Value(FMinGHz);
    sum.Value(FMaxGHz);
    sum.Value(NStep);
  }
  sum.Value(ModeCounts);
  sum.Value(EnclosureWalls);
  sum.Value(DeembedOn);
  sum.Value(AsymptoticOn);
  sum.Value(EvanescentFactor);
  ProgramLayoutServices().AddRunInputs(sum);
  return sum.Close(ExprParser);
}

} // namespace

std::uint64_t RunInputsFingerprint() {
  return Fingerprint(true);
}

std::set<std::string> VariablesSetPerFrequency() {
  TRunInputsSum sum;
  sum.DefinedByThisSum("f");
  ProgramLayoutServices().AddRunInputs(sum);
  return sum.Defined();
}

std::uint64_t TailInputsFingerprint() {
  return Fingerprint(false);
}

} // namespace quelmar
