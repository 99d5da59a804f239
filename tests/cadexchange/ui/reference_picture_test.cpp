// The editor's import of a BMP reference picture and the questions and warnings around imports.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "../gds_bytes.h"
#include "../peer_tools.h"
#include "cadexchange/exchange_dialogs.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/layout_painter.h"
#include "frame/ui/window_frame.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

const char* const kComplex =
    "warning: the imported structure seems to be rather complex; editing the structure before starting "
    "computation is recommended";

class ReferencePictureTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    WindowFrame frame;
    InstallCadexchangeWindows(frame); // the picture's hooks
    FmEditShape.FormCreate();
    FmEditShape.SetPanelSize(125, 110); // a 120 x 100 picture
    GridX = GridZ = 1;                  // no grid dots
    ListaOggetti.clear();
    FmEvents.Memo1.Lines.Clear();
  }
  void TearDown() override {
    FmEditShape.DropReferenceBitmap();
    ListaOggetti.clear();
    SetDialogService(previous_);
  }
  QImage Paint() {
    QImage picture(120, 100, QImage::Format_RGB32);
    PaintLayout(picture, FmEditShape);
    return picture;
  }
  void AddShapes(int n) {
    for (int i = 0; i < n; ++i) {
      auto s = std::make_unique<TMyShape>();
      s->Posx = s->Posy = 1e-5 * i;
      s->Dimx = s->Dimz = 1e-5;
      s->AssignItsRect();
      s->DLayer = CurrentDLayer;
      ListaOggetti.push_back(std::move(s));
    }
  }
  // Answers the file dialog that `open` brings up as a user does: in the scratch folder, the
  // filter (null: as the dialog opens) and the name typed, then OK; again while the dialog stays
  // open (it may take an OK for a move into the folder it lists). `check` sees the dialog once.
  void AnswerFileDialog(const std::function<void()>& open, const char* filter, const std::string& name,
                        const std::function<void(QFileDialog&)>& check = {}) {
    const QString folder = QString::fromStdString(temp_.Path(""));
    bool checked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (check && !checked) check(*dialog);
      checked = true;
      if (QDir(dialog->directory()) != QDir(folder)) return dialog->setDirectory(folder);
      if (filter) dialog->selectNameFilter(filter);
      // Typed as a user types it: the dialog leaves a name field that has the focus as it is when
      // it is given a file.
      auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(typed, nullptr);
      // A user's typing in the focused name field deselects what the file list held (the dialog
      // takes a selected file before the typed name); the field here has no focus, and the
      // folder's listing, which arrives from another thread, may have selected a file by then.
      if (auto* list = dialog->findChild<QListView*>("listView")) list->clearSelection();
      typed->setText(QString::fromStdString(name));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    poll.start();
    open();
  }
  std::string Listing() const {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.Dir()))
      names += entry.path().filename().string() + " ";
    return names;
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  TempFolder temp_;
};

TEST_F(ReferencePictureTest, ImportPaintsThePictureUnderTheShapesAndClearRemovesIt) {
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(temp_.Path("ref.BMP")), "BMP"));
  const QImage empty = Paint();
  ImportCadFile(temp_.Path("ref.BMP"), TImportFilter::BMP);
  EXPECT_TRUE(FmEditShape.ReferenceBitmapLoaded);
  EXPECT_TRUE(FmEditShape.Control("ClearBMPImage1").Visible);
  EXPECT_TRUE(FmEditShape.Control("ClearBMPImage2").Visible);
  // Stretched over the whole canvas: red in the middle and near the corners.
  const QImage shown = Paint();
  for (const QPoint at : {QPoint(60, 50), QPoint(2, 2), QPoint(117, 97)})
    EXPECT_EQ(QColor(shown.pixel(at)), QColor(Qt::red)) << at.x() << "," << at.y();

  // A second picture replaces the first; an unreadable one leaves none.
  QImage blue(4, 4, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(QString::fromStdString(temp_.Path("second.bmp")), "BMP"));
  ImportCadFile(temp_.Path("second.bmp"), TImportFilter::BMP);
  EXPECT_EQ(QColor(Paint().pixel(60, 50)), QColor(Qt::blue));
  std::ofstream(temp_.Path("broken.bmp")) << "BM not a picture";
  EXPECT_THROW(ImportCadFile(temp_.Path("broken.bmp"), TImportFilter::BMP), std::exception);
  EXPECT_FALSE(FmEditShape.ReferenceBitmapLoaded);
  EXPECT_EQ(Paint(), empty);

  ImportCadFile(temp_.Path("ref.BMP"), TImportFilter::BMP);
  FmEditShape.ClearBMPImage1Click();
  EXPECT_FALSE(FmEditShape.ReferenceBitmapLoaded);
  EXPECT_FALSE(FmEditShape.Control("ClearBMPImage1").Visible);
  EXPECT_EQ(Paint(), empty);
  // Open drops it as well.
  ImportCadFile(temp_.Path("ref.BMP"), TImportFilter::BMP);
  FmEditShape.LayoutLoaded();
  EXPECT_FALSE(FmEditShape.ReferenceBitmapLoaded);
}

// The editor's Export dialog starts with the project's name, without folder and extension.
TEST_F(ReferencePictureTest, ExportOffersTheProjectsName) {
  const std::string kept = ProjectFileName;
  const struct {
    const char* project;
    const char* offered;
  } cases[] = {{"/work/p/coupled filter.kvx", "coupled filter"}, {"/work/p/Untitled.KVX", "Untitled"}};
  EditForm form;
  for (const auto& c : cases) {
    ProjectFileName = c.project;
    QString offered = "(no dialog)";
    // Reads the modal dialog once it runs, then cancels it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&offered] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) offered = name->text();
        dialog->reject();
      }
    });
    poll.start();
    form.Action("Export1")->trigger();
    poll.stop();
    EXPECT_EQ(offered.toStdString(), c.offered) << c.project;
  }
  ProjectFileName = kept;
}

// Export writes what the filter chosen in its dialog names: DXF by default, a name typed without
// an extension taking ".DXF"; the GDSII filter writes a GDSII stream named ".GDS", which KLayout
// reads back with the square laid.
TEST_F(ReferencePictureTest, ExportWritesTheFormatOfTheChosenFilterUnderItsExtension) {
  AddShapes(1); // a 10 um square
  FmDialogExportDXF.ShowModal = [](TFmDialogExportDXF&) { return mrOk; };
  EditForm form;
  const struct {
    const char* filter; // null: as the dialog opens
    const char* typed;
    const char* written;
    std::string start; // the file's first bytes
  } cases[] = {{nullptr, "exp1", "exp1.DXF", "0\r\nSECTION\r\n"},
               {"Calma GDSII stream format (*.gds)", "exp2", "exp2.GDS", std::string("\x00\x06\x00\x02", 4)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    AnswerFileDialog([&form] { form.Action("Export1")->trigger(); }, c.filter, c.typed,
                     [](QFileDialog& dialog) {
                       EXPECT_EQ(dialog.nameFilters(),
                                 (QStringList{"AutoCAD (*.dxf)", "Calma GDSII stream format (*.gds)"}));
                     });
    EXPECT_FALSE(std::filesystem::exists(temp_.Path(c.typed)));
    std::string bytes;
    ASSERT_EQ(ReadFileBytes(temp_.Path(c.written), bytes), 0) << "the folder holds: " << Listing();
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
  }
  if (!test::KlayoutPresent())
    GTEST_SKIP() << "peer check skipped: klayout is not installed (Debian package klayout)";
  const std::string script = test::WriteScript("count_exported_gds.py", R"(
import pya
layout = pya.Layout()
layout.read(infile)
for cell in layout.each_cell():
    for li in layout.layer_indexes():
        for shape in cell.shapes(li).each():
            print("BOX %d %d" % (shape.bbox().width(), shape.bbox().height()))
)");
  std::string out;
  ASSERT_EQ(test::RunPeer("klayout -b -rd infile=" + temp_.Path("exp2.GDS") + " -r " + script, out), 0)
      << out;
  EXPECT_NE(out.find("BOX 10000 10000"), std::string::npos) << out; // nanometres
}

// Import reads what the filter chosen in its dialog names, whatever the file's extension: a BMP
// picture named ".dib", a GDSII stream named ".gdsii". A name typed without an extension takes
// the filter's.
TEST_F(ReferencePictureTest, ImportReadsWhatTheChosenFilterNames) {
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(temp_.Path("refpic.dib")), "BMP"));
  ASSERT_TRUE(red.save(QString::fromStdString(temp_.Path("plain.bmp")), "BMP"));
  test::GdsBytes chip;
  chip.Library()
      .Structure("A")
      .Boundary(1, {0, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 0})
      .Rec(0x0700)
      .Rec(0x0400);
  std::ofstream(temp_.Path("chip.gdsii"), std::ios::binary) << chip.bytes;
  FmImportDLG.ShowModal = [](TFmImportDLG&) { return mrOk; };
  const auto picture = [] { return FmEditShape.ReferenceBitmapLoaded; };
  const auto shapes = [] { return ListaOggetti.size() == 1; };
  const struct {
    const char* filter;
    const char* typed;
    std::function<bool()> read;
  } cases[] = {{"Windows BMP (*.bmp *.BMP)", "refpic.dib", picture},
               {"Calma GDSII stream format (*.gds *.GDS)", "chip.gdsii", shapes},
               {"Windows BMP (*.bmp *.BMP)", "plain", picture}};
  EditForm form;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FmEditShape.DropReferenceBitmap();
    ListaOggetti.clear();
    dialogs_.Clear();
    AnswerFileDialog([&form] { form.Action("Import1")->trigger(); }, c.filter, c.typed);
    EXPECT_TRUE(c.read());
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{});
  }
  FmImportDLG.ShowModal = nullptr;
}

TEST_F(ReferencePictureTest, ImportsWarnAboutRealTimeMeshingAndComplexLayouts) {
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::white);
  ASSERT_TRUE(picture.save(QString::fromStdString(temp_.Path("p.bmp")), "BMP"));
  const auto warned = [] { return FmEvents.Memo1.Lines.IndexOf(kComplex) >= 0; };
  // Exactly 50 shapes are no warning; 51 are, after a picture import too.
  AddShapes(50);
  ImportCadFile(temp_.Path("p.bmp"), TImportFilter::BMP);
  EXPECT_FALSE(warned());
  AddShapes(1);
  ImportCadFile(temp_.Path("p.bmp"), TImportFilter::BMP);
  EXPECT_TRUE(warned());

  // Real-time meshing on: the question before a drawing's import; No keeps it on.
  ListaOggetti.clear();
  Mesh1Checked = true;
  FmEditShape.Control("Mesh1").Checked = true;
  dialogs_.QueueAnswer(mrNo);
  FmEditShape.OfferRealTimeMeshOff();
  EXPECT_TRUE(Mesh1Checked);
  ASSERT_FALSE(dialogs_.Texts().empty());
  EXPECT_EQ(dialogs_.Texts().back(),
            "While importing files it is raccommanded to disable the automatic mesh algorithm; disable now?");
  dialogs_.QueueAnswer(mrYes);
  FmEditShape.OfferRealTimeMeshOff();
  EXPECT_FALSE(Mesh1Checked);
  const std::size_t asked = dialogs_.Texts().size();
  FmEditShape.OfferRealTimeMeshOff(); // off: nothing asked
  EXPECT_EQ(dialogs_.Texts().size(), asked);
}

} // namespace
} // namespace quelmar
