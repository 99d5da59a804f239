/*
 * Turns a project's header, shapes, variable table and layer names into plain lines that carry no
 * field names, so a value is known only by its position. WriteProjectGeometry sets the order of
 * the sections, calling WriteShape once per shape and WriteTable once, and these pass most values
 * through the small line helpers. Adding, dropping or reordering one line shifts everything after
 * it for whoever reads the text back.
 */
#include <algorithm>
#include <cstdint>

#include "platform/pascal_text.h"
#include "project/project_format.h"

namespace quelmar {

namespace {

// A text value on its own line; a line break inside it would shift every later line.
void TextLine(PascalTextWriter& w, std::string text) {
  // Each break character becomes one space, so CR LF turns into two; the text is a copy and the
  // caller's string stays as it was.
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  w.Writeln(text);
}

void RealLine(PascalTextWriter& w, double v) {
  w.WriteReal(v).Writeln();
}
void IntLine(PascalTextWriter& w, std::int64_t v) {
  w.WriteInteger(v).Writeln();
}
void BoolLine(PascalTextWriter& w, bool v) {
  w.WriteBoolean(v).Writeln();
}
// Colours are written as the signed 32-bit integer the platform holds them in.
void ColourLine(PascalTextWriter& w, TColor c) {
  // A colour with the top bit set comes out negative: 0xFF000005 is written as -16777211.
  IntLine(w, static_cast<std::int32_t>(c));
}

// An internal port index followed by its position along the host and its orientation.
void InternalPortLines(PascalTextWriter& w, int index, const TPortList& ports) {
  IntLine(w, index);
  // A negative index ends the block after one line, so the block is one or three lines long and
  // the index tells which.
  if (index < 0) return;
  // An index past the end of the list, or an empty slot in it, gives null; the two lines below are
  // still written, with zero and false, to keep the block at three.
  const TEdgePort* port =
      static_cast<std::size_t>(index) < ports.size() ? ports[static_cast<std::size_t>(index)].get() : nullptr;
  RealLine(w, port ? port->PosInHostCond : 0.0);
  BoolLine(w, port ? port->Orientation : false);
}

void WriteShape(PascalTextWriter& w, const TMyShape& s, const TPortList& ports) {
  const bool polygon = s.Shape() == TNewShapeType::stNPolygon;
  w.Writeln(polygon ? "Polygon" : "Rectangle");
  RealLine(w, s.Posx);
  RealLine(w, s.Posy);
  RealLine(w, s.Dimx);
  RealLine(w, s.Dimz);
  TextLine(w, s.PosxExp);
  TextLine(w, s.PosyExp);
  TextLine(w, s.DimxExp);
  TextLine(w, s.DimzExp);
  RealLine(w, s.FracLambdax);
  RealLine(w, s.FracLambdaz);
  RealLine(w, s.BorderRatiox);
  RealLine(w, s.BorderRatioz);
  BoolLine(w, s.DrawBorderx != 0);
  BoolLine(w, s.DrawBorderz != 0);
  if (polygon) {
    // A negative count is written as 0, and n then governs both loops: with n = 3 come the count,
    // three coordinate lines and six expression lines.
    const int n = std::max(0, s.numPoints());
    IntLine(w, n);
    for (int i = 0; i < n; ++i) {
      // When fewer points are stored than n, default ones fill up, so the lines always match the
      // count already written.
      const TRealPoint p = static_cast<std::size_t>(i) < s.RPoints.size() ? s.RPoints[i] : TRealPoint{};
      w.WriteReal(p.x).Write(" ").WriteReal(p.y).Writeln();
    }
    for (int i = 0; i < n; ++i) {
      const TExpPoint e = static_cast<std::size_t>(i) < s.SPoints.size() ? s.SPoints[i] : TExpPoint{};
      // Expressions get a line each, unlike the coordinate pairs, because a space inside one would
      // blur where x ends.
      TextLine(w, e.x);
      TextLine(w, e.y);
    }
  }
  RealLine(w, s.Resistivity);
  RealLine(w, s.gm);
  RealLine(w, s.tau);
  RealLine(w, s.ctrlPlane());
  IntLine(w, s.ctrlLayer);
  BoolLine(w, s.HorizChan());
  BoolLine(w, s.Active());
  RealLine(w, s.tand);
  TextLine(w, s.ResistivityExp);
  TextLine(w, s.epsrExp);
  TextLine(w, s.gmExp);
  TextLine(w, s.tauExp);
  TextLine(w, s.tandExp);
  BoolLine(w, s.scaleResistivity != 0);
  BoolLine(w, s.ForceSkinEffect != 0);
  RealLine(w, s.scaleFact);
  IntLine(w, s.PortL);
  IntLine(w, s.PortR);
  IntLine(w, s.PortT);
  IntLine(w, s.PortB);
  IntLine(w, s.ViaPort);
  InternalPortLines(w, s.InternalPortV, ports);
  InternalPortLines(w, s.InternalPortH, ports);
  IntLine(w, s.DLayer);
  RealLine(w, s.epsr);
  IntLine(w, s.Material);
  ColourLine(w, s.StdColor);
  ColourLine(w, s.UnselColor);
  BoolLine(w, s.UniformMesh);
  IntLine(w, s.numCellx);
  IntLine(w, s.numCellz);
  BoolLine(w, s.noShadowMesh);
}

void WriteTable(PascalTextWriter& w, const VariableTable& t) {
  w.Writeln(kVariablesTableTitle);
  IntLine(w, static_cast<std::int64_t>(t.Rows.size()));
  for (const VariableTableRow& row : t.Rows) {
    TextLine(w, row.SheetRow);
    // The number of cells is not written, so a row with more or fewer cells than the reader
    // expects moves all later lines.
    for (const std::string& cell : row.GridCells)
      TextLine(w, cell);
  }
  IntLine(w, static_cast<std::int64_t>(t.Goals.size()));
  for (const std::string& goal : t.Goals)
    TextLine(w, goal);
  TextLine(w, t.ERange);
  TextLine(w, t.EGoal);
  TextLine(w, t.Eweight);
  IntLine(w, t.KindOfOptimization);
  IntLine(w, t.EMaxIter);
  TextLine(w, t.ETol);
  IntLine(w, t.ComboTypeMatrix);
  IntLine(w, t.CDataSource);
  IntLine(w, t.RadioGoal);
  IntLine(w, t.PartQuantityGroup);
  BoolLine(w, t.CheckDB);
  BoolLine(w, t.CkDeEmb);
  BoolLine(w, t.CkDeembedToPort);
}

} // namespace

void WriteProjectGeometry(PascalTextWriter& w, const ProjectHeader& h, const TShapeList& shapes,
                          const TPortList& ports, const VariableTable& table,
                          const std::vector<std::string>& layerNames) {
  w.Writeln(kCurrentFormatTag);
  RealLine(w, h.LengthUnit);
  RealLine(w, h.BoxDimX);
  RealLine(w, h.BoxDimZ);
  // This number also tells how many layer names close the text, as they have no count of their
  // own.
  IntLine(w, h.NSubs);
  IntLine(w, h.ResultFrequencyCount);
  w.Writeln(h.SaveMatrix ? "save matrix" : "no matrix");
  IntLine(w, static_cast<std::int64_t>(shapes.size()));
  for (const auto& shape : shapes)
    WriteShape(w, *shape, ports);
  WriteTable(w, table);
  // Exactly NSubs lines are written: with NSubs 4 and two names, two empty lines follow them,
  // while names beyond NSubs are left out.
  for (int i = 0; i < h.NSubs; ++i)
    TextLine(w, static_cast<std::size_t>(i) < layerNames.size() ? layerNames[static_cast<std::size_t>(i)]
                                                                : std::string());
}

} // namespace quelmar
