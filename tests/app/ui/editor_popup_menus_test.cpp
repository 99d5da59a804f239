// The editor's pop-up menus and the View menu's structure-view zoom on the desktop: every entry
// under its caption in its menu, enabled when its command can act, and reaching that command;
// the picture-clearing entries show only while a picture is there; no menu opens during a run.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "app/ui/desktop_program.h"
#include "cadexchange/cad_translation.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "charts/ui/charts_windows.h"
#include "editor/edit_shape_window.h"
#include "editor/polygon_tool.h"
#include "editor/structure_view.h"
#include "editor/translate_window.h"
#include "editor/ui/edit_form.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "project/project_commands.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

// Each table row prepares the editor, refreshes the entries, triggers one of them and then checks
// an effect that only the command leaves behind. The rows share one editor and run in order, so
// each check also undoes what would disturb the rows after it.
TEST_F(UiTest, EditorPopupAndViewEntriesReachTheirCommands) {
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true),
                       {InstallChartsWindows, InstallCadexchangeWindows, InstallEditorWindows});
  InstallDesktopWiring();
  auto* editor = frame.WindowAs<EditForm>("TFmEditShape");
  ASSERT_NE(editor, nullptr);
  TempFolder temp;
  const std::string project = temp.Path() + "through.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             project);
  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_FALSE(ListaOggetti.empty());
  TFmEditShape& e = FmEditShape;
  // The panel has to hold the simulated clicks, which reach x = 260 and y = 200.
  e.SetPanelSize(500, 400);
  int translations = 0;
  // Stands in for the modal dialog, which would otherwise wait for a user. It counts the calls and
  // answers with a cancel, so the layout stays as it was.
  FmDialogTransl.ShowModal = [&translations](TFmDialogTransl&) {
    ++translations;
    return mrCancel;
  };
  QMenu* view = nullptr;
  for (QAction* a : frame.Main()->menuBar()->actions())
    if (a->menu() && a->text() == "&View") view = a->menu();
  ASSERT_NE(view, nullptr);
  const std::map<std::string, QMenu*> menus{{"PopupMenu1", editor->Panel1()->PopupMenu1},
                                            {"PopupMenu2", editor->Panel1()->PopupMenu2},
                                            {"View", view}};

  // Leaves exactly one shape tagged, since the commands act on the tagged shapes and a tag left by
  // an earlier row would widen the selection.
  const auto select = [](TMyShape* s) {
    for (const auto& o : ListaOggetti)
      o->Tag = 0;
    s->Tag = 1;
  };
  // Starts a polygon and leaves it open. The answer is queued before the tool is clicked because
  // the tool asks its question at once. Three points give (100, 200), (180, 100) and (260, 200), a
  // triangle rather than a line; two points give the first two.
  const auto polygonClicks = [this](int points) {
    dialogs_.QueueAnswer(mrYes); // drawn by mouse
    ToolBPolygonClick(e);
    for (int i = 0; i < points; ++i) {
      e.CursorX = 100 + 80 * i;
      e.CursorY = i == 1 ? 100 : 200;
      e.Image1Click();
    }
  };
  // A polygon of the layout, drawn by mouse, to mirror.
  polygonClicks(3);
  // The second click on the tool closes the polygon, which makes it the last shape in the list.
  // The pointer taken from there is used to the end of the test, so no row may delete this shape.
  ToolBPolygonClick(e);
  TMyShape* polygon = ListaOggetti.back().get();
  ASSERT_EQ(polygon->Shape(), TNewShapeType::stNPolygon);
  double zoom = FmView3D.View3DStructure.ZoomX();
  // Compares with the zoom seen at the previous call and then stores the new one, so the zoom-out
  // row is measured from the zoomed-in value.
  const auto zoomed = [&zoom](bool in) {
    const double now = FmView3D.View3DStructure.ZoomX();
    const bool moved = in ? now > zoom : now < zoom;
    zoom = now;
    return moved;
  };

  struct Row {
    const char* menu;
    const char* name;
    const char* caption;
    std::function<void()> before;
    std::function<bool()> reached;
  };
  const auto copied = [&] {
    select(ListaOggetti.front().get());
    e.Copy1Click();
  };
  const auto pasting = [] {
    const bool armed = e.pastingCond;
    e.pastingCond = false; // no placement waits for the next rows' clicks
    e.RubberBand.reset();
    return armed;
  };
  // The count is taken after the first polygon is drawn and moved on by each check, so both
  // closing rows expect exactly one more shape.
  std::size_t shapes = ListaOggetti.size();
  const auto closes = [&] {
    const bool one = ListaOggetti.size() == shapes + 1;
    shapes = ListaOggetti.size();
    return one && !e.PolygonByMouse;
  };
  // Of two clicked points one must remain. The key press then ends the unfinished drawing, so its
  // point does not carry over into the next row.
  const auto shortened = [] {
    const bool one = e.ListaPunti.size() == 1;
    e.FormKeyDown(27, 0);
    return one;
  };
  // Both mirror rows compare with this starting corner. The x row runs first and must leave the
  // other coordinate alone; the z row checks only its own coordinate, since x has already changed
  // by then.
  const double x0 = polygon->RPoints[0].x, z0 = polygon->RPoints[0].y;
  // Reads the state before clicking the tool again to switch it off; left on, it would still be
  // active when the second row triggers its entry.
  const auto groupSelect = [] {
    const bool on = e.GroupSelectTool;
    e.ToolBGroupSelectClick();
    return on;
  };
  const auto zoomArea = [] {
    const bool armed = e.ZoomAreaTool;
    e.ViewAllUnzoom1Click();
    return armed;
  };
  int zoomedWidth = 0;
  const Row rows[] = {
      {"PopupMenu2", "Paste2", "Paste", copied, pasting},
      {"PopupMenu2", "PasteCTRLV1", "Paste (CTRL+V)", copied, pasting},
      {"PopupMenu1", "PasteCTRLV1", "Paste (CTRL+V)", copied, pasting},
      {"PopupMenu2", "ClosePolygonESC1", "Close Polygon (ESC)", [&] { polygonClicks(3); }, closes},
      {"PopupMenu1", "ClosePolygonESC2", "Close Polygon (ESC)", [&] { polygonClicks(3); }, closes},
      {"PopupMenu2", "DeleteLastPointDEL1", "Delete Last Point (DEL)", [&] { polygonClicks(2); }, shortened},
      {"PopupMenu1", "DeleteLastPoint1", "Delete Last Point", [&] { polygonClicks(2); }, shortened},
      {"PopupMenu1", "Mirrorx1", "Mirror &x", [&] { select(polygon); },
       [&] { return polygon->RPoints[0].x != x0 && polygon->RPoints[0].y == z0; }},
      {"PopupMenu1", "Mirrory1", "Mirror &z", [&] { select(polygon); },
       [&] { return polygon->RPoints[0].y != z0; }},
      {"PopupMenu1", "MergePolygon1", "Merge Shapes", [&] { select(polygon); },
       [&] {
         // The entry only remembers the first shape of a merge. Forgetting it here keeps a later
         // selection from being merged with it.
         const bool remembered = e.ShapeToBeMerged == polygon;
         e.ShapeToBeMerged = nullptr;
         return remembered;
       }},
      {"PopupMenu2", "TranslateCopyMoveAllObjectsinlayer1", "&Translate/Copy/Move All Objects in layer",
       [&] { translations = 0; }, [&] { return translations == 1; }},
      {"PopupMenu1", "TranslateCopyMoveAllObjectsinlayer2", "&Translate/Copy/Move All Objects in layer",
       [&] { translations = 0; }, [&] { return translations == 1; }},
      {"PopupMenu2", "ZoomArea3", "Zoom Area", [] {}, zoomArea},
      {"PopupMenu1", "ZoomArea2", "Zoom Area", [] {}, zoomArea},
      {"PopupMenu2", "ViewAllUnzoom2", "View All (unzoom)",
       [&] {
         // Enlarges the view first, so that the unzoom has a width to shrink from.
         e.Zoom2001Click();
         zoomedWidth = e.Canvas.Width;
       },
       [&] { return !e.Control("Zoom2001").Checked && e.Canvas.Width < zoomedWidth; }},
      {"PopupMenu2", "Selectagroup1", "Select a group", [] {}, groupSelect},
      {"PopupMenu1", "Selectgroup2", "Select Group", [] {}, groupSelect},
      {"PopupMenu2", "ClearBMPImage2", "Clear BMP Image", [] { e.ReferenceBitmapImported(); },
       [] { return !e.ReferenceBitmapLoaded; }},
      {"PopupMenu2", "ClearDXFImage2", "Clear DXF Image",
       [] {
         // The flag and the visibility of the entries are set separately here, and the row needs
         // both: the entry must be visible before it is triggered.
         DXFImageLoaded = true;
         ShowClearDXFImageCommands(true);
       },
       [] { return !DXFImageLoaded; }},
      {"View", "ZoomIn3DView1", "Zoom I&n 3D View", [] {}, [&] { return zoomed(true); }},
      {"View", "ZoomOut3DView1", "Zoom &Out 3D View", [] {}, [&] { return zoomed(false); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.menu) + " " + row.name);
    QAction* entry = editor->Action(row.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(menus.at(row.menu)->actions().contains(entry));
    EXPECT_EQ(entry->text(), row.caption);
    row.before();
    // Brings the entries in line with the state just prepared; without it the visible and enabled
    // checks would see the previous row's state.
    editor->Pull();
    ASSERT_TRUE(entry->isVisible());
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(row.reached());
    // Refreshes again after the command, which the hidden-entry checks below the loop rely on for
    // the last picture row.
    editor->Pull();
  }
  // Without a picture the clearing entries are hidden; the structure view's zoom has the keys
  // New and Open had.
  EXPECT_FALSE(editor->Action("ClearBMPImage2")->isVisible());
  EXPECT_FALSE(editor->Action("ClearDXFImage2")->isVisible());
  EXPECT_EQ(editor->Action("ZoomIn3DView1")->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(editor->Action("ZoomOut3DView1")->shortcut(), QKeySequence("Ctrl+O"));
  for (const char* command : {"New1", "Open1"})
    EXPECT_TRUE(frame.Main()->Entry(command)->shortcut().isEmpty()) << command;
  // While a run goes on neither menu opens: their entries would edit the layout being computed.
  SetSimulationRunning(true);
  // One point near the panel's corner and one just inside the polygon's bounds, so that the
  // refusal is tried both away from the shape and at it.
  for (const QPoint& at : {QPoint(5, 5), QPoint(polygon->Left + 2, polygon->Top + 2)}) {
    bool opened = false;
    // An open menu could hold up the event call below, so the timer looks for a popup from within,
    // notes it and closes it.
    QTimer::singleShot(100, [&opened] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened = true;
        popup->close();
      }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->Panel1()->mapToGlobal(at));
    QApplication::sendEvent(editor->Panel1(), &event);
    // Waits longer than the timer's 100 ms, so the popup check has run before the result is read
    // and while the captured flag still exists.
    QTest::qWait(150);
    EXPECT_FALSE(opened) << at.x();
  }
  SetSimulationRunning(false);
  // The replacement refers to a local counter and must not outlive this test.
  FmDialogTransl.ShowModal = nullptr;
  ClearProjectModified();
}

} // namespace
} // namespace quelmar
