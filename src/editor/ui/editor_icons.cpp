/*
 * Turns an action's name into the icon shown for it. A lookup first makes sure the compiled-in
 * pictures are registered, then finds the name's row in a constant table and builds the resource
 * path of the built-in SVG from it. The result is either that picture alone or the desktop theme's
 * icon with that picture behind it. The table is built on the first call that needs it and is only
 * read afterwards. Several names may share one picture, so a row holds the picture's name apart
 * from its key.
 */
#include "editor/ui/editor_icons.h"

#include <QString>

// The resource lives in a static library: registered on first use, not by a static initialiser
// the linker could drop.
static void InitEditorIconResource() {
  // The function-local static runs the lambda on the first call only; C++ guarantees a single run
  // even if several threads arrive together.
  static const bool done = [] {
    // Qt's macro cannot be used inside a namespace, which is why this helper stands at global
    // scope, before quelmar opens. Its argument must match the base name of the .qrc file.
    Q_INIT_RESOURCE(editor_icons);
    return true;
  }();
  (void)done;
}

namespace quelmar {

// The reference is to a function-local static, so it stays valid between calls and nobody needs to
// copy the map.
const std::map<std::string, TEditorIcon>& EditorIcons() {
  // A row reads {action name, {Svg, Theme}}. Tool buttons use their own name as Svg; the menu
  // entries at the end name a button's picture instead, so "Undo1" gives ToolBUndo with edit-undo,
  // just as the button does. A new row needs a new key: a map built from a list keeps the first of
  // two equal keys and silently drops the other. Write "" where there is no theme icon, not a null
  // pointer, because EditorIcon reads the first character.
  static const std::map<std::string, TEditorIcon> table{
      {"HelpButton", {"HelpButton", "help-contents"}},
      {"TBWvGCal", {"TBWvGCal", ""}},
      {"ToolB3DAntennaPlotAdd", {"ToolB3DAntennaPlotAdd", ""}},
      {"ToolB3DView", {"ToolB3DView", ""}},
      {"ToolBAdd3DPLot", {"ToolBAdd3DPLot", ""}},
      {"ToolBAdd3DViewRendering", {"ToolBAdd3DViewRendering", ""}},
      {"ToolBAddAcousticMaterial", {"ToolBAddAcousticMaterial", ""}},
      {"ToolBAddAntennaPolarPlot", {"ToolBAddAntennaPolarPlot", ""}},
      {"ToolBAddChart", {"ToolBAddChart", ""}},
      {"ToolBAddCircle", {"ToolBAddCircle", ""}},
      {"ToolBAddCurrentViewRendering", {"ToolBAddCurrentViewRendering", ""}},
      {"ToolBAddGlobalScript", {"ToolBAddGlobalScript", ""}},
      {"ToolBAddInternalHPort", {"ToolBAddInternalHPort", ""}},
      {"ToolBAddInternalVPort", {"ToolBAddInternalVPort", ""}},
      {"ToolBAddMagneticForce", {"ToolBAddMagneticForce", ""}},
      {"ToolBAddMultimedia", {"ToolBAddMultimedia", ""}},
      {"ToolBAddPort", {"ToolBAddPort", ""}},
      {"ToolBAddSenseLayer", {"ToolBAddSenseLayer", ""}},
      {"ToolBAddSmithChart", {"ToolBAddSmithChart", ""}},
      {"ToolBAddSpiral", {"ToolBAddSpiral", ""}},
      {"ToolBAddViaPort", {"ToolBAddViaPort", ""}},
      {"ToolBAddcontourPLot", {"ToolBAddcontourPLot", ""}},
      {"ToolBAnim", {"ToolBAnim", ""}},
      {"ToolBBatch", {"ToolBBatch", ""}},
      {"ToolBCalculator", {"ToolBCalculator", ""}},
      {"ToolBCircuit", {"ToolBCircuit", ""}},
      {"ToolBComputation", {"ToolBComputation", ""}},
      {"ToolBConductor", {"ToolBConductor", ""}},
      {"ToolBCopy", {"ToolBCopy", "edit-copy"}},
      {"ToolBCurrents", {"ToolBCurrents", ""}},
      {"ToolBCurve", {"ToolBCurve", ""}},
      {"ToolBCut", {"ToolBCut", "edit-cut"}},
      {"ToolBDataBrowser", {"ToolBDataBrowser", ""}},
      {"ToolBDeEmb", {"ToolBDeEmb", ""}},
      {"ToolBDifferentialPorts", {"ToolBDifferentialPorts", ""}},
      {"ToolBGrid", {"ToolBGrid", ""}},
      {"ToolBGroupSelect", {"ToolBGroupSelect", ""}},
      {"ToolBMeasure", {"ToolBMeasure", ""}},
      {"ToolBMessages", {"ToolBMessages", ""}},
      {"ToolBMoveShp", {"ToolBMoveShp", ""}},
      {"ToolBNew", {"ToolBNew", "document-new"}},
      {"ToolBOpen", {"ToolBOpen", "document-open"}},
      {"ToolBPaste", {"ToolBPaste", "edit-paste"}},
      {"ToolBPlot2D", {"ToolBPlot2D", ""}},
      {"ToolBPolygon", {"ToolBPolygon", ""}},
      {"ToolBPrint", {"ToolBPrint", "document-print"}},
      {"ToolBProject", {"ToolBProject", ""}},
      {"ToolBRatio", {"ToolBRatio", ""}},
      {"ToolBRedo", {"ToolBRedo", "edit-redo"}},
      {"ToolBRing", {"ToolBRing", ""}},
      {"ToolBSUbstrate", {"ToolBSUbstrate", ""}},
      {"ToolBSave", {"ToolBSave", "document-save"}},
      {"ToolBScript", {"ToolBScript", ""}},
      {"ToolBScriptAdd", {"ToolBScriptAdd", ""}},
      {"ToolBShowTuner", {"ToolBShowTuner", ""}},
      {"ToolBSize", {"ToolBSize", ""}},
      {"ToolBSlanting", {"ToolBSlanting", ""}},
      {"ToolBSpice", {"ToolBSpice", ""}},
      {"ToolBSymmetry", {"ToolBSymmetry", ""}},
      {"ToolBTutAntennas", {"ToolBTutAntennas", ""}},
      {"ToolBTutDR", {"ToolBTutDR", ""}},
      {"ToolBTutFBAR", {"ToolBTutFBAR", ""}},
      {"ToolBTutMacromodel", {"ToolBTutMacromodel", ""}},
      {"ToolBTutMesh", {"ToolBTutMesh", ""}},
      {"ToolBTutScript", {"ToolBTutScript", ""}},
      {"ToolBTutSpice", {"ToolBTutSpice", ""}},
      {"ToolBTutThick", {"ToolBTutThick", ""}},
      {"ToolBTutTimeDomain", {"ToolBTutTimeDomain", ""}},
      {"ToolBUndo", {"ToolBUndo", "edit-undo"}},
      {"ToolBVariables", {"ToolBVariables", ""}},
      {"ToolBZentrix", {"ToolBZentrix", ""}},
      {"ToolBZoomArea", {"ToolBZoomArea", ""}},
      {"ToolBtutActive", {"ToolBtutActive", ""}},
      {"ToolBzoom", {"ToolBzoom", ""}},
      {"ToolMeasEditor", {"ToolMeasEditor", ""}},
      {"ToolbMacroModel", {"ToolbMacroModel", ""}},
      {"ToolbOptimizer", {"ToolbOptimizer", ""}},
      {"ToolbParametric", {"ToolbParametric", ""}},
      {"ToolbTutOpti", {"ToolbTutOpti", ""}},
      // Menu entries that run a tool button's command show its picture.
      {"New1", {"ToolBNew", "document-new"}},
      {"Open1", {"ToolBOpen", "document-open"}},
      {"Save2", {"ToolBSave", "document-save"}},
      {"Undo1", {"ToolBUndo", "edit-undo"}},
      {"Redo1", {"ToolBRedo", "edit-redo"}},
      {"Copy1", {"ToolBCopy", "edit-copy"}},
      {"Cut1", {"ToolBCut", "edit-cut"}},
      {"Paste1", {"ToolBPaste", "edit-paste"}},
      {"HelpF11", {"HelpButton", "help-contents"}},
      {"Computation1", {"ToolBComputation", ""}},
      {"AddConductor2", {"ToolBConductor", ""}},
      {"AddPolygonalCond1", {"ToolBPolygon", ""}},
      {"AddCircularCond1", {"ToolBAddCircle", ""}},
      {"AddCircularSpiralCond1", {"ToolBAddSpiral", ""}},
      {"AddRingCond1", {"ToolBRing", ""}},
      {"AddCurvedCond1", {"ToolBCurve", ""}},
      {"AddSlantingCond1", {"ToolBSlanting", ""}},
      {"AddPort1", {"ToolBAddPort", ""}},
      {"AddViaport1", {"ToolBAddViaPort", ""}},
      {"AddInternalHPort1", {"ToolBAddInternalHPort", ""}},
      {"AddInternalVPort1", {"ToolBAddInternalVPort", ""}},
      {"ZoomArea1", {"ToolBZoomArea", ""}},
      {"Grid1", {"ToolBGrid", ""}},
      {"Boxdimensions1", {"ToolBSize", ""}},
      {"Measure1", {"ToolBMeasure", ""}},
  };
  return table;
}

// The name must match a key exactly, including case: the table has both "ToolB..." and "Toolb..."
// spellings.
QIcon EditorIcon(const std::string& name) {
  // Has to come before the icon is built, since a ":/" path resolves only once its resource is
  // registered.
  InitEditorIconResource();
  const auto it = EditorIcons().find(name);
  // An unknown name is no error; the caller gets an icon for which isNull() is true.
  if (it == EditorIcons().end()) return {};
  // For "Copy1" the row's Svg is ToolBCopy, so the path becomes ":/editor/icons/ToolBCopy.svg".
  const QIcon ours(QStringLiteral(":/editor/icons/") + QString::fromLatin1(it->second.Svg) +
                   QStringLiteral(".svg"));
  // With no theme name the desktop theme is not consulted, so the action looks the same on every
  // desktop.
  if (*it->second.Theme == '\0') return ours;
  // "Copy1" asks the theme for edit-copy and shows ToolBCopy.svg if the theme has no such icon.
  return QIcon::fromTheme(QString::fromLatin1(it->second.Theme), ours);
}

} // namespace quelmar
