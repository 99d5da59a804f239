// Draws the CAD exchange windows on the X display and keeps a picture of each:
// "EditForm_dxf_import" imports a DXF drawing (a rectangle and an L-shaped outline on layer
// "Metal", a red line, a circle, an arc and a text on layer "Notes", mapped to "Ignore Layer")
// into the editor as the desktop program installs it, and checks that the shapes show their
// fill and that the red line of the background lies where the mapping puts it;
// "FmImportDLG_dxf", "FmImportDLG_gds" and "FmDialogExportDXF_dxf" show the dialogs as the
// commands fill them and check their controls. Fails (non-zero status, reason on stderr) when a
// check fails. Meant for a virtual display (Xvfb); every question takes its unattended answer.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "cadexchange/cad_translation.h"
#include "cadexchange/exchange_dialogs.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "cadexchange/ui/exchange_dialogs.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/layout_painter.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "layer_stack_edit.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/preferences.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

int Fail(const char* reason) {
  return screenshot::Fail("cadexchange_screenshot", reason);
}

std::string Group(int code, const std::string& value) {
  return std::to_string(code) + "\r\n" + value + "\r\n";
}

std::string Polyline(const std::string& layer, std::initializer_list<std::pair<double, double>> pts) {
  std::string s = Group(0, "POLYLINE") + Group(8, layer) + Group(62, "3") + Group(66, "1") + Group(70, "1");
  for (const auto& [x, y] : pts)
    s += Group(0, "VERTEX") + Group(8, layer) + Group(10, std::to_string(x)) + Group(20, std::to_string(y));
  return s + Group(0, "SEQEND");
}

// A drawing in millimetres, 10 x 6 with its corner at (2, 1).
std::string SampleDrawing() {
  std::string s = Group(0, "SECTION") + Group(2, "ENTITIES");
  s += Polyline("Metal", {{2, 1}, {12, 1}, {12, 2.5}, {2, 2.5}});
  s += Polyline("Metal", {{3, 3}, {8, 3}, {8, 4}, {4, 4}, {4, 7}, {3, 7}});
  s += Group(0, "LINE") + Group(8, "Notes") + Group(62, "1") + Group(10, "6") + Group(20, "5") +
       Group(11, "11") + Group(21, "5");
  s += Group(0, "CIRCLE") + Group(8, "Notes") + Group(62, "5") + Group(10, "10") + Group(20, "5.5") +
       Group(40, "1");
  s += Group(0, "ARC") + Group(8, "Notes") + Group(62, "6") + Group(10, "6") + Group(20, "6") +
       Group(40, "0.8") + Group(50, "0") + Group(51, "180");
  s += Group(0, "TEXT") + Group(8, "Notes") + Group(62, "1") + Group(10, "9") + Group(20, "3.5") +
       Group(40, "0.6") + Group(1, "RF in");
  return s + Group(0, "ENDSEC") + Group(0, "EOF");
}

int ImportIntoEditor(const QString& work, QImage& picture) {
  WindowFrame frame;
  StartupPlan plan;
  plan.ShowMainWindow = false; // placed below: a bare X server has no window manager
  CreateDesktopWindows(frame, plan, {InstallCadexchangeWindows, InstallEditorWindows});
  frame.Main()->setGeometry(0, 0, 1280, 1000);
  frame.Main()->show();
  InstallDesktopWiring();
  frame.Main()->Default1Click();
  auto* form = frame.WindowAs<EditForm>("TFmEditShape");
  if (form == nullptr) return Fail("the frame made no editor");
  if (form->Action("Import1") == nullptr || form->Action("ClearDXFImage1") == nullptr)
    return Fail("the editor's File menu has no import commands");
  // The canvas as the program shows it once started: the first activation gives it the
  // preferences' background colour.
  FmEditShape.BackgroundColor = PreferenceValues.EditorBackColor;
  FmEditShape.Panel1Resize();
  screenshot::Settle(10);

  const std::string file = (work + "/drawing.dxf").toStdString();
  std::ofstream(file, std::ios::binary) << SampleDrawing();
  DLGBoxDim.ComboBox1ItemIndex = 2; // mm
  DLGBoxDim.ComboBox1Change();
  FmImportDLG.ShowModal = [](TFmImportDLG& d) {
    d.LayerListItemIndex = 1; // "Notes": background only
    d.ComboEMLayerItemIndex = static_cast<int>(d.ComboEMLayerItems.size()) - 1;
    d.ComboEMLayerChange();
    return mrOk;
  };
  ImportCadFile(file, TImportFilter::DXF);
  form->Pull();
  screenshot::Settle(20);
  if (ListaOggetti.size() != 2) return Fail("the two outlines did not become shapes");
  if (!DXFImageLoaded) return Fail("the drawing is not kept as background");

  picture = form->grab().toImage();
  const QPoint panelAt = form->Panel1()->mapTo(form, QPoint(0, 0));
  const QPoint canvasAt(FmEditShape.Canvas.Left, FmEditShape.Canvas.Top);
  for (const auto& s : ListaOggetti) {
    // The shape's top band (inside both outlines) shows its hatch in the fill colour.
    int hits = 0;
    for (int x = s->Left + 4; x < s->Left + s->Width / 4; ++x)
      for (int y = s->Top + 4; y < s->Top + 16; ++y)
        if (picture.pixelColor(panelAt + QPoint(x, y)) == ToQColor(s->Brush().Color)) ++hits;
    std::printf("shape at %d,%d %dx%d: %d pixels in its colour\n", s->Left, s->Top, s->Width, s->Height,
                hits);
    if (hits < 20) return Fail("a shape is not painted");
  }
  // The circle of the background, centre (10, 5.5) mm, radius 1 mm: its rightmost point.
  const TPoint east = FmImportDLG.real_to_screen({11, 5.5, 0}, nullptr);
  int blue = 0;
  for (int dx = -2; dx <= 1; ++dx) {
    const QColor c = picture.pixelColor(panelAt + canvasAt + QPoint(east.X + dx, east.Y));
    if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;
  }
  if (blue == 0) return Fail("the background drawing's blue circle is not drawn");
  // The red line of the background, from (6, 5) to (11, 5) mm.
  const TPoint mid = FmImportDLG.real_to_screen({8.5, 5, 0}, nullptr);
  int red = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    const QColor c = picture.pixelColor(panelAt + canvasAt + QPoint(mid.X, mid.Y + dy));
    if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
  }
  std::printf("background line at %d,%d: %d red pixels\n", mid.X, mid.Y, red);
  if (red == 0) return Fail("the background drawing's red line is not where the mapping puts it");
  return 0;
}

int ImportDialogPicture(bool gds, QImage& picture) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 7; });
  TFmImportDLG& m = FmImportDLG;
  m.ComboEMLayerItems = {"Layer 1", "Layer 2", "Layer 3", "Layer 4", IgnoreLayerText};
  if (gds) {
    m.Caption = "GDSII Translator";
    m.LayerList = {"Layer1=1", "Layer5=2", "Layer12=0"};
    m.StructureList = {"1:TOP=yes", "2:PAD_CELL=no"};
    m.GroupStructureVisible = true;
    m.CBUnitsVisible = false;
    m.CbAutoMapVisible = true;
  } else {
    m.Caption = "DXF Translator";
    m.LayerList = {"0=1", "Metal=2", "Notes=0"};
    m.ListSkipped = {"CLASS", "ENDSEC", "HATCH", "MTEXT"};
    m.GroupStructureVisible = false;
    m.CBUnitsVisible = true;
    m.CBUnitsItemIndex = 2;
  }
  m.CBDiscardPreviousVisible = true;
  m.LayerListItemIndex = 1;
  m.LayerListClick();
  ImportDialog d(nullptr, m);
  d.move(20, 20);
  d.show();
  screenshot::Settle(20);
  picture = d.grab().toImage();
  if (d.windowTitle() != QString::fromStdString(m.Caption))
    return Fail("the dialog's caption is not the command's");
  if (d.findChild<QListWidget*>("LayerList")->count() != 3) return Fail("the layer list is not filled");
  if (d.findChild<QComboBox*>("ComboEMLayer")->currentText() != "Layer 2")
    return Fail("the selected layer's editor layer is not shown");
  if (d.findChild<QGroupBox*>("GroupStructure")->isVisible() != gds)
    return Fail("the structure group is wrong");
  if (d.findChild<QCheckBox*>("CbAutoMap")->isVisible() != gds) return Fail("the auto-map box is wrong");
  return 0;
}

int ExportDialogPicture(QImage& picture) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 7; });
  FmDialogExportDXF.Prepare(true);
  FmDialogExportDXF.LayerListChecked[1] = false;
  ExportDialog d(nullptr, FmDialogExportDXF);
  d.move(20, 20);
  d.show();
  screenshot::Settle(20);
  picture = d.grab().toImage();
  auto* list = d.findChild<QListWidget*>("LayerList");
  if (list->count() != 5 || list->item(4)->text() != "Ground")
    return Fail("the layer list is not the editor's");
  if (list->item(1)->checkState() != Qt::Unchecked) return Fail("an unchecked layer is shown checked");
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: cadexchange_screenshot <case> <picture.png>");
  const std::string which = argv[1];
  const QString pictureName = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  SetUnattended(true);

  QImage picture;
  int failed = 0;
  if (which == "EditForm_dxf_import")
    failed = ImportIntoEditor(work.path(), picture);
  else if (which == "FmImportDLG_dxf" || which == "FmImportDLG_gds")
    failed = ImportDialogPicture(which == "FmImportDLG_gds", picture);
  else if (which == "FmDialogExportDXF_dxf")
    failed = ExportDialogPicture(picture);
  else
    return Fail("unknown case");
  if (picture.isNull()) return failed ? failed : Fail("no picture");
  if (screenshot::ColourCount(picture) < 8) return Fail("the picture is next to a single colour");
  QDir().mkpath(QFileInfo(pictureName).absolutePath());
  if (!picture.save(pictureName, "PNG")) return Fail("the picture could not be saved");
  std::printf("saved %s (%dx%d)\n", qPrintable(pictureName), picture.width(), picture.height());
  return failed;
}
