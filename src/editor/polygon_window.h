// Polygon Properties (DlgPolygon): the vertex list of a polygon being added or edited, one
// vertex shown at a time, with the vertex operations (add, delete, delete points closer than a
// distance, delete collinear points, round to whole display units, displace) and the display
// unit choice. Vertices are metres; each vertex has an x and a z expression text (empty: a
// plain number) that the fields show in preference to the number. Typed coordinates are clamped
// into the box. OK and Apply refuse an outline that is no polygon (fewer than three vertices
// off one line), so no zero-area shape reaches the layout.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "layout/shape.h"
#include "numerics/geometry.h"
#include "platform/edit_field.h"

namespace quelmar {

inline constexpr const char* PolygonDeletePointText =
    "Unable to delete current point; a polygon should be defined by at least 3 pts";
inline constexpr const char* PolygonDeletePointsText =
    "Unable to delete points; a polygon should be defined by at least 3 pts";
inline constexpr const char* PolygonDegenerateText =
    "A polygon needs at least 3 vertices that do not all lie on one line";

class TDlgPolygon {
public:
  std::string Caption = "Polygon Properties";
  int HelpContext = 2400;
  TRealPointArray punti;   // [m]
  TExpPointArray PuntiExp; // parallel to punti
  TMyShape* RefShape = nullptr;
  std::vector<std::string> CNumPointItems{"1", "2", "3"};
  int CNumPointIndex = 0;
  TEditField Ex{"0"}, Ez{"0"};
  TEditField EDelx{"0"};
  TEditField Disx{"0"}, Disz{"0"};
  std::vector<std::string> ComboBox1Items{"m", "cm", "mm", "um"};
  int ComboBox1ItemIndex = 0;
  bool CbMetric = true;
  std::vector<std::string> ComboWhereItems;
  int ComboWhereIndex = 0;
  int ModalResult = 0;

  // The window shows the dialog modally and returns its modal result; without it: Cancel.
  std::function<int(TDlgPolygon&)> ShowModal;
  int Execute();

  // A new polygon: three vertices at the origin, the first shown.
  void Reset();
  int Count() const { return static_cast<int>(punti.size()); }

  // False (message shown, dialog stays open) for an outline that is no polygon.
  bool OKBtnClick();
  bool ApplyButtonClick();
  void CancelBtnClick();
  void CNumPointChange();
  void SelectVertex(int index) {
    CNumPointIndex = index;
    CNumPointChange();
  }
  void ExExit();
  void EzExit();
  void BAddClick();
  void BDeleteClick();
  void BRoundClick();
  void BDisplaceClick();
  // The editor's mesh-options and material commands on the selected shapes, the dialog still open.
  void BMeshClick();
  void BResistivityClick();
  void BEraseClick();
  void BDeleteCollinearClick();
  void CbMetricClick();
  void ComboBox1Change();

  // Pixel rectangle of the vertices on a picture of the given size.
  TPixelRect FittingRect(int width, int height) const;
  TRealPointArray GetRPointArray() const { return punti; }
  TExpPointArray GetSPointArray() const { return PuntiExp; }

private:
  bool Closes(int result);
  void Renumber();
  void CoordinateExit(TEditField& field, bool isX);
};

extern TDlgPolygon DlgPolygon;

} // namespace quelmar
