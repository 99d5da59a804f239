#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "charts/ui/smith_chart_widget.h"

namespace quelmar {
namespace {

bool Near(const QImage& img, int x, int y, QRgb colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (img.valid(x + dx, y + dy) && (img.pixel(x + dx, y + dy) & 0xFFFFFF) == (colour & 0xFFFFFF))
        return true;
  return false;
}

constexpr QRgb kBlack = 0x000000, kGrey = 0x808080, kWhite = 0xFFFFFF, kYellow = 0xFFFF00;

TEST(SmithChartWidget, GridPixelsAtKnownPositions) {
  // A 400 x 300 control: the square of side 280 from the top-left corner, centre (140, 140).
  struct Case {
    bool polar;
    int x, y;
    QRgb colour;
    const char* what;
  } cases[] = {
      {false, 0, 140, kBlack, "outer circle, left"},
      {false, 140, 0, kBlack, "outer circle, top"},
      {false, 140, 279, kBlack, "outer circle, bottom"},
      {false, 20, 140, kGrey, "real axis"},
      {false, 140, 70, kGrey, "R = 1, top"},
      {false, 350, 140, kWhite, "right of the square"},
      {true, 200, 140, kGrey, "spoke to 90"},
      {true, 140, 200, kGrey, "spoke to 180"},
      {true, 140, 0, kBlack, "outer circle, top"},
      {true, 277, 140, kGrey, "spoke end at the right"},
  };
  for (const Case& c : cases) {
    TSmithChart chart;
    chart.SetPolarPlot(c.polar);
    SmithChartWidget w(chart);
    w.resize(400, 300);
    const QImage img = w.Picture();
    ASSERT_EQ(img.size(), QSize(400, 300));
    EXPECT_TRUE(Near(img, c.x, c.y, c.colour)) << c.what << " polar " << c.polar;
  }
}

// The ink the chart draws outside its width x height client area, drawn on a larger canvas: each
// pixel outside that is not the canvas's own colour would be cut off on screen.
std::vector<QPoint> InkOutside(const TSmithChart& chart, int width, int height, const QFont& font) {
  constexpr int kMargin = 60;
  constexpr QRgb kCanvas = 0xFFFF00FF;
  QImage canvas(width + 2 * kMargin, height + 2 * kMargin, QImage::Format_RGB32);
  canvas.fill(kCanvas);
  {
    QPainter p(&canvas);
    p.translate(kMargin, kMargin);
    DrawSmithChart(p, chart, width, height, font, font);
  }
  const QRect client(kMargin, kMargin, width, height);
  std::vector<QPoint> outside;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (!client.contains(x, y) && canvas.pixel(x, y) != kCanvas) outside.push_back({x, y});
  return outside;
}

TEST(SmithChartWidget, EveryGridLabelIsDrawnInsideTheControlAtEverySize) {
  QFont font("Arial");
  font.setPixelSize(12);
  struct Size {
    int left, top, width, height;
  };
  // At the control's own corner and where the chart window's group box puts it; square, wide,
  // tall and small controls.
  const Size sizes[] = {{0, 0, 400, 400},  {0, 0, 400, 300}, {0, 0, 300, 500},  {9, 25, 520, 480},
                        {4, 18, 250, 260}, {0, 0, 90, 90},   {12, 30, 800, 560}};
  for (const bool polar : {false, true})
    for (const Size& size : sizes) {
      SCOPED_TRACE(testing::Message() << (polar ? "polar " : "Smith ") << size.width << "x" << size.height
                                      << " at " << size.left << "," << size.top);
      TSmithChart chart;
      chart.SetPolarPlot(polar);
      chart.Geometry.Left = size.left;
      chart.Geometry.Top = size.top;
      chart.Geometry.Width = size.width;
      chart.Geometry.Height = size.height;
      chart.SetAxisDisplay(false);
      const std::vector<QPoint> grid = InkOutside(chart, size.width, size.height, font);
      chart.SetAxisDisplay(true);
      const std::vector<QPoint> labelled = InkOutside(chart, size.width, size.height, font);
      // The labels add no ink outside (what the grid itself draws there is the grid's).
      EXPECT_EQ(labelled.size(), grid.size());
    }
}

TEST(SmithChartWidget, SeriesMarkersLinesAndLegend) {
  TSmithChart chart;
  chart.SetLegendVisible(true);
  SmithChartWidget w(chart);
  w.resize(400, 300);
  TPolarDataSeries s;
  s.SetPlot(&chart);
  TLineAttr line;
  line.Color = 0x0000FF;
  s.SetLineAttr(line);
  TPointAttr pa;
  pa.Visible = true;
  pa.FillColor = kYellow;
  pa.HSize = pa.VSize = 8;
  s.SetPointAttr(pa);
  s.SetLegend("S11");
  s.AddXY(0, 0.5);                    // (210, 140)
  s.AddXY(std::numbers::pi / 2, 0.5); // (140, 70)
  const QImage img = w.Picture();
  EXPECT_TRUE(Near(img, 210, 140, kYellow));
  EXPECT_TRUE(Near(img, 140, 70, kYellow));
  EXPECT_TRUE(Near(img, 175, 105, 0x0000FF)); // the line between them
  EXPECT_TRUE(Near(img, 380, 6, kBlack));     // the legend box's top edge
  // A hidden series draws nothing and leaves the legend.
  s.SetActive(false);
  const QImage hidden = w.Picture();
  EXPECT_FALSE(Near(hidden, 175, 105, 0x0000FF));
  EXPECT_FALSE(Near(hidden, 380, 6, kBlack));
}

TEST(SmithChartWidget, SavesPngAndSvg) {
  TSmithChart chart;
  chart.SetAxisDisplay(true);
  SmithChartWidget w(chart);
  w.resize(300, 300);
  QTemporaryDir dir;
  const QString png = dir.filePath("chart.png"), svg = dir.filePath("chart.svg");
  ASSERT_TRUE(w.SaveAsBitmap(png));
  ASSERT_TRUE(w.SaveToMetaFile(svg));
  QImage back(png);
  EXPECT_EQ(back.size(), QSize(300, 300));
  QFile f(svg);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains("0.2")); // labels are text in the vector picture
  EXPECT_FALSE(w.SaveAsBitmap(dir.filePath("missing/chart.png")));
}

// A link at the chosen name is replaced by the picture; the file it pointed at stays as it was.
TEST(SmithChartWidget, SavingOverALinkReplacesTheLinkOnly) {
  TSmithChart chart;
  SmithChartWidget w(chart);
  w.resize(100, 100);
  QTemporaryDir dir;
  const QString target = dir.filePath("elsewhere.txt");
  for (const bool bitmap : {true, false}) {
    SCOPED_TRACE(bitmap);
    const QString link = dir.filePath(bitmap ? "chart.png" : "chart.svg");
    {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("keep");
    }
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(bitmap ? w.SaveAsBitmap(link) : w.SaveToMetaFile(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_GT(QFileInfo(link).size(), 4);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
  }
}

} // namespace
} // namespace quelmar
