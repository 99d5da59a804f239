#include "cadexchange/layout_import.h"

#include <algorithm>

#include "cadexchange/cad_translation.h"
#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/number_text.h"
#include "project/mesh_options.h"
#include "project/project_format.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TCadExchangeServices CadExchangeServices;

bool StartNewLayout() {
  if (CadExchangeServices.NewLayout) return CadExchangeServices.NewLayout();
  for (auto& s : ListaOggetti)
    FmEditShape.ShapeRemoving(s.get());
  ListaOggetti.clear();
  ListaPorte.clear();
  return true;
}

void RecordImport() {
  MarkProjectModified();
  FmEditShape.PushEvent(TEEventType::eModifyGroupShapes, nullptr, -1);
  FileVersion = kCurrentFileVersion;
}

namespace {

// Every vertex of `inner` lies in or on the outline of `outer`.
bool Covers(const TMyShape& outer, const TRealPointArray& inner) {
  const auto n = static_cast<int>(outer.RPoints.size());
  return std::all_of(inner.begin(), inner.end(),
                     [&](const TRealPoint& p) { return PointInPolygon(p.x, p.y, outer.RPoints.data(), n); });
}

bool ShapeAlreadyAdded(int dLayer, const TRealPointArray& vertices) {
  return std::any_of(ListaOggetti.begin(), ListaOggetti.end(),
                     [&](const auto& s) { return s->DLayer == dLayer && Covers(*s, vertices); });
}

} // namespace

TImportedShapeDefaults ImportedShapeDefaults() {
  // A text that is not a plain number stops the import with the conversion error.
  TImportedShapeDefaults d;
  d.DrawBorderx = FmMeshOption.CkDrawBx;
  d.DrawBorderz = FmMeshOption.CkDrawBz;
  d.BorderRatiox = StrToFloat(FmMeshOption.Erx);
  d.BorderRatioz = StrToFloat(FmMeshOption.Erz);
  d.FracLambdax = StrToFloat(FmMeshOption.Ex) * LengthUnit;
  d.FracLambdaz = StrToFloat(FmMeshOption.Ez) * LengthUnit;
  return d;
}

bool AddImportedShape(const TRealPointArray& vertices, int v, bool skipOverlap,
                      const TImportedShapeDefaults& defaults) {
  const int n = static_cast<int>(vertices.size());
  if (n < 3 || v < 1 || v > NSubs - 3 || BoxDimX <= 0 || BoxDimZ <= 0) return false;
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  s->DLayer = NSubs - v - 1;

  double minX = vertices[0].x, maxX = minX, minZ = vertices[0].y, maxZ = minZ;
  for (const TRealPoint& p : vertices) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.y);
    maxZ = std::max(maxZ, p.y);
  }
  // Pixel bounds on the editor's picture, which shows the whole box.
  const double W = Image1.Width, H = Image1.Height;
  const int left = RoundHalfEven(minX * W / BoxDimX), top = RoundHalfEven(minZ * H / BoxDimZ);
  const int right = RoundHalfEven(maxX * W / BoxDimX), bottom = RoundHalfEven(maxZ * H / BoxDimZ);
  s->Top = top;
  s->Height = bottom - top;
  s->Left = left;
  s->Width = right - left;
  s->AssignRPoints(vertices.data(), n, W / BoxDimX, H / BoxDimZ);
  if (IsRectanglePolygon(s->RPoints.data(), n)) s->SetShape(TNewShapeType::stNRectangle);

  s->Posx = minX;
  s->Posy = minZ;
  s->Dimx = maxX - minX;
  s->Dimz = maxZ - minZ;
  s->BorderxL = s->Posx;
  s->BorderyT = s->Posy;
  s->BorderxR = s->Posx + s->Dimx;
  s->BorderyB = s->Posy + s->Dimz;

  s->DrawBorderx = defaults.DrawBorderx;
  s->DrawBorderz = defaults.DrawBorderz;
  s->BorderRatiox = defaults.BorderRatiox;
  s->BorderRatioz = defaults.BorderRatioz;
  s->FracLambdax = defaults.FracLambdax;
  s->FracLambdaz = defaults.FracLambdaz;

  s->scaleResistivity = 0;
  s->ForceSkinEffect = 0;
  s->scaleFact = 1;
  s->Material = -2;
  s->epsr = EpsLayer[static_cast<std::size_t>(s->DLayer)].Re;

  // The look the editor's shape tools give a layer: black outline, the standard fill, the
  // layer's hatch.
  static const TBrushStyle hatches[6] = {TBrushStyle::bsBDiagonal, TBrushStyle::bsFDiagonal,
                                         TBrushStyle::bsDiagCross, TBrushStyle::bsHorizontal,
                                         TBrushStyle::bsVertical,  TBrushStyle::bsCross};
  s->Pen().Color = clBlack;
  s->Brush().Color = s->StdColor;
  s->Brush().Style = hatches[((NSubs - s->DLayer - 2) % 6 + 6) % 6];
  if (s->Shape() == TNewShapeType::stNRectangle) s->AssignItsRect();
  s->Visible = true;

  if (skipOverlap && ShapeAlreadyAdded(s->DLayer, s->RPoints)) return false;
  ListaOggetti.push_back(std::move(s));
  return true;
}

} // namespace quelmar
