/*
 * Connects the shape tools to the editor window. Each tool's click function is attached to a
 * toolbar button and to a menu entry, and the tools' global dialog objects receive functions that
 * open the Qt dialogs over the form. The commands work on the global editor and look up the
 * selected shape at the moment of the click. As the dialog objects outlive the form,
 * RemoveShapeToolDialogs has to empty their functions when the form goes away.
 */
#include "editor/ui/shape_tool_commands.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/polygon_tool.h"
#include "editor/polygon_window.h"
#include "editor/shape_edits.h"
#include "editor/shape_tools.h"
#include "editor/slanting_window.h"
#include "editor/translate_window.h"
#include "editor/ui/circle_dialog.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/polygon_dialog.h"
#include "editor/ui/slanting_dialog.h"
#include "editor/ui/translate_dialog.h"
#include "layout/state.h"

namespace quelmar {

namespace {

// The last shape of the layout that carries the selection mark.
TMyShape* SelectedShape() {
  // Searches from the back, so with the marks 1, 0, 1, 0 the third shape is returned. The list
  // keeps ownership, and the result is null when no shape is marked.
  for (auto it = ListaOggetti.rbegin(); it != ListaOggetti.rend(); ++it)
    if ((*it)->Tag == 1) return it->get();
  return nullptr;
}

} // namespace

void AddShapeToolCommands(EditForm& form, QMenu* actionMenu) {
  // The captureless lambdas below can use this reference only because it is bound to a global
  // object. Bound to a parameter or a local, it would have to be captured.
  TFmEditShape& e = FmEditShape;
  // Becomes null once the form is destroyed, so the functions below never pass on a dangling
  // parent.
  QPointer<EditForm> parent(&form);
  FmCircleDLG.ShowModal = [parent](TFmCircleDLG& d) { return CircleDialog::Show(parent, d); };
  FmSlantingDialog.ShowModal = [parent](TFmSlantingDialog& d) { return SlantingDialog::Show(parent, d); };
  DlgPolygon.ShowModal = [parent](TDlgPolygon& d) { return PolygonDialog::Show(parent, d); };
  FmDialogTransl.ShowModal = [parent](TFmDialogTransl& d) { return TranslateDialog::Show(parent, d); };

  struct Command {
    const char* button;
    const char* item;
    const char* caption;
    void (*run)(TFmEditShape&);
  };
  const Command tools[] = {
      {"ToolBPolygon", "AddPolygonalCond1", AddPolygonalCaption, ToolBPolygonClick},
      {"ToolBAddCircle", "AddCircularCond1", "Add &Circular Cond.", ToolBAddCircleClick},
      {"ToolBAddSpiral", "AddCircularSpiralCond1", "Add Circular Spira&l Cond.", ToolBAddSpiralClick},
      {"ToolBRing", "AddRingCond1", "Add Rin&g Cond.", ToolBRingClick},
      {"ToolBCurve", "AddCurvedCond1", "Add C&urved Cond.", ToolBCurveClick},
      {"ToolBSlanting", "AddSlantingCond1", "Add S&lanting Cond.", ToolBSlantingClick},
  };
  actionMenu->addSeparator();
  // The function pointer is copied into the lambda because the table ends with this function while
  // the handlers live on. Button and menu entry share one handler and so behave alike.
  for (const Command& c : tools) {
    auto run = [f = c.run] { f(e); };
    form.SetHandler(c.button, run);
    form.AddAction(actionMenu, c.item, c.caption, run);
  }
  // The lookup needs the entry the loop has just added under this name. Its text is read again
  // each time the menu is about to open, since the caption can change while the editor runs.
  QAction* polygonItem = form.Action("AddPolygonalCond1");
  QObject::connect(actionMenu, &QMenu::aboutToShow, polygonItem,
                   [polygonItem] { polygonItem->setText(QString::fromStdString(AddPolygonalCond1Caption)); });
  // Runs the same function as the polygon tool itself, so that function decides whether the click
  // starts or closes a polygon.
  form.AddAction(actionMenu, "ClosePolygonESC1", "Close Polygon (ESC)", [] { ToolBPolygonClick(e); });
  form.AddAction(actionMenu, "DeleteLastPointDEL1", "Delete Last Point (DEL)",
                 [] { DeleteLastPointDEL1Click(e); });

  actionMenu->addSeparator();
  // The shapes' pop-up menu shows these too, under the names ending in 1.
  form.AddAction(actionMenu, "Mirrorx2", "Mirror &x", [] { Mirrorx(e, SelectedShape()); });
  // The user's z axis is the y of the function name. SelectedShape is called on the click, not
  // while the menu is built, and may yield null.
  form.AddAction(actionMenu, "Mirrory2", "Mirror &z", [] { Mirrory(e, SelectedShape()); });
  form.AddAction(actionMenu, "MergePolygon2", "Merge Shapes", [] { MergePolygon1Click(e, SelectedShape()); });
  form.AddAction(actionMenu, "AlignRectangleinxtootherrectangle1", "Align Rectangle in x to other rectangle",
                 [] { AlignRectangleinxtootherrectangle1Click(e, SelectedShape()); });
  form.AddAction(actionMenu, "AlignRectangleinztootherrectangle1", "Align Rectangle in z to other rectangle",
                 [] { AlignRectangleinztootherrectangle1Click(e, SelectedShape()); });
  form.AddAction(actionMenu, "TranslateCopyMoveAllObjectsinlayer1",
                 "&Translate/Copy/Move All Objects in layer",
                 [] { TranslateCopyMoveAllObjectsinlayer1Click(e); });
}

void RemoveShapeToolDialogs() {
  FmCircleDLG.ShowModal = nullptr;
  FmSlantingDialog.ShowModal = nullptr;
  DlgPolygon.ShowModal = nullptr;
  FmDialogTransl.ShowModal = nullptr;
}

} // namespace quelmar
