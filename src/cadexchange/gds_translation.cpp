// GDSII import and export: boundaries to layout polygons and back, the automatic layer stack.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <limits>

#include "cadexchange/cad_translation.h"
#include "cadexchange/exchange_dialogs.h"
#include "cadexchange/gdsii_library.h"
#include "cadexchange/layout_import.h"
#include "editor/edit_shape_window.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
constexpr int kMaxAutoMappedLayers = MaxLayers - 4;
// A boundary holds at most 8191 points, and the export closes each outline with its first vertex.
constexpr std::size_t kMaxExportedShapeVertices = 8190;
} // namespace

int FindLayerEntry(int layer, const std::vector<std::string>& entries) {
  const std::string name = "Layer" + std::to_string(layer);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].substr(0, entries[i].rfind('=')) == name) return static_cast<int>(i);
  return -1;
}

int LayerPosition(int layer, const std::vector<int>& list) {
  const auto it = std::find(list.begin(), list.end(), layer);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin()) + 1;
}

std::int64_t NanometresOf(double metres) {
  const double nm = metres * 1e9;
  return static_cast<std::int64_t>(nm >= 0 ? nm + 1e-6 : nm - 1e-6);
}

std::string GdsStructureName(const std::string& projectFileName) {
  std::string name = ExtractFileName(projectFileName);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '?' && c != '$') c = '_';
  if (name.size() > 32) name.resize(32);
  return name.empty() ? "UNTITLED" : name;
}

bool BuildAutoMappedStack(int count) {
  if (count > kMaxAutoMappedLayers) {
    MessageDlg("The file uses " + std::to_string(count) + " layers; at most " +
                   std::to_string(kMaxAutoMappedLayers) + " layers can be mapped automatically",
               mtWarning, {mbOK}, 0);
    return false;
  }
  NumEditLevels = count + 1;
  TLayerStack stack = LayerStack;
  for (std::size_t i = 0; i <= MaxLayers; ++i) {
    stack.HLayer[i] = stack.TandLayer[i] = stack.SigmaLayer[i] = stack.NfFactorLayer[i] = 0;
    stack.EpsLayer[i] = stack.MuLayer[i] = ComplexZero;
    stack.NfyLayer[i] = 0;
    stack.HExpr[i].clear();
    stack.EpsExpr[i].clear();
    stack.MuExpr[i].clear();
    stack.SigmaExpr[i].clear();
    stack.TandExpr[i].clear();
  }
  const int n = NumEditLevels + 3;
  stack.NSubs = n;
  LayerNames.assign(static_cast<std::size_t>(n), std::string());
  // Air above and below, a GaAs-like substrate, thin conductor and via levels alternating, and
  // a millimetre spacer under the top air.
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    stack.MuLayer[k] = ComplexOne;
    stack.NfFactorLayer[k] = 1;
    stack.NfyLayer[k] = 1;
    stack.SigmaLayer[k] = 0;
    stack.EpsLayer[k] = ComplexOne;
    if (i == 1 || i == n)
      stack.HLayer[k] = 1000;
    else if (i == 2) {
      stack.HLayer[k] = 5e-4;
      stack.EpsLayer[k] = {12.9, 0};
    } else if (i == n - 1)
      stack.HLayer[k] = 0.001;
    else
      stack.HLayer[k] = i % 2 ? 1e-6 : 1e-9;
  }
  ReplaceLayerStack(stack);
  FmEditShape.SetLayerTabCount(NSubs - 3);
  CurrentDLayer = NSubs - 2;
  return true;
}

namespace {

// A boundary the import will lay, with the dialog's layer value (0 with AutoMap).
struct TGdsCandidate {
  const TGDSBoundary* Boundary;
  int Value;
};

// The outline of a boundary without its closing point, in units of `unit` (metres from the
// library's origin with its UnitFact).
TRealPointArray OutlineOf(const TGDSBoundary& b, double unit) {
  TRealPointArray v;
  v.reserve(b.Lxy.size());
  for (std::size_t i = 0; i + 1 < b.Lxy.size(); ++i)
    v.push_back({b.Lxy[i].x * unit, b.Lxy[i].y * unit});
  return v;
}

// Fills the import dialog's lists from the library and shows it; false when the user cancels.
bool AskGdsChoices(TFmImportDLG& dlg, const TGDSHandler& lib) {
  for (int k = 1; k <= NSubs - 3; ++k)
    dlg.ComboEMLayerItems.push_back("Layer " + std::to_string(k));
  dlg.ComboEMLayerItems.push_back(IgnoreLayerText);
  for (int layer : lib.LayerList)
    dlg.LayerList.push_back("Layer" + std::to_string(layer) + "=1");
  dlg.StructureList.clear();
  dlg.StructureListItemIndex = -1;
  for (std::size_t i = 0; i < lib.StructureList.size(); ++i)
    dlg.StructureList.push_back(std::to_string(i + 1) + ":" + lib.StructureList[i]->Name + "=yes");
  dlg.CBUnitsVisible = false;
  dlg.GroupStructureVisible = true;
  dlg.Caption = "GDSII Translator";
  dlg.CBDiscardPreviousVisible = !ListaOggetti.empty();
  return dlg.ShowModalResult() == mrOk;
}

// The boundaries of the chosen structures (every structure when `dlg` is null, the automatic
// mapping), with what is left out and refused. `dlg` holds the user's structure and layer choices.
void CollectGdsCandidates(const TGDSHandler& lib, const TFmImportDLG* dlg,
                          std::vector<TGdsCandidate>& candidates, std::vector<std::string>& skippedReferences,
                          TImportTally& left, TImportTally& refused) {
  for (std::size_t si = 0; si < lib.StructureList.size(); ++si) {
    if (dlg != nullptr) {
      const std::string& entry = si < dlg->StructureList.size() ? dlg->StructureList[si] : std::string();
      const std::size_t eq = entry.find('=');
      if (eq == std::string::npos || eq + 1 >= entry.size() || entry[eq + 1] != 'y') continue;
    }
    for (const auto& e : lib.StructureList[si]->Elements) {
      if (const auto* b = dynamic_cast<const TGDSBoundary*>(e.get())) {
        int value = 0;
        if (dlg != nullptr) {
          const int entry = FindLayerEntry(b->Layer, dlg->LayerList);
          value = entry < 0 ? 0 : TFmImportDLG::EntryValue(dlg->LayerList[static_cast<std::size_t>(entry)]);
          if (value < 1) continue; // "Ignore Layer"
        }
        const TOutlineFault fault = OutlineFault(OutlineOf(*b, lib.UnitFact));
        if (fault != TOutlineFault::None)
          refused.Add(std::string("boundary with ") + OutlineFaultText(fault),
                      std::string("boundaries with ") + OutlineFaultText(fault));
        else
          candidates.push_back({b, value});
      } else if (const auto* r = dynamic_cast<const TGDSStructReference*>(e.get())) {
        skippedReferences.push_back("Skipped Reference to structure " + r->Name);
        left.Add("reference", "references");
      } else if (const auto* a = dynamic_cast<const TGDSArrayReference*>(e.get())) {
        skippedReferences.push_back("Skipped Array of structures " + a->Name);
        left.Add("array", "arrays");
      } else if (dynamic_cast<const TGDSPath*>(e.get())) {
        left.Add("path", "paths");
      } else if (dynamic_cast<const TGDSText*>(e.get())) {
        left.Add("text", "texts");
      } else if (dynamic_cast<const TGDSBox*>(e.get())) {
        left.Add("box", "boxes");
      }
    }
  }
}

} // namespace

bool ImportGDSFile(const std::string& FileName, bool AutoMap) {
  if (FmEditShape.RefusedWhileComputing()) return false;
  TFmImportDLG& dlg = FmImportDLG;
  dlg.EmptyLists();
  dlg.CbAutoMapVisible = true;
  struct HideAutoMap {
    ~HideAutoMap() { FmImportDLG.CbAutoMapVisible = false; }
  } hideAutoMap;
  const std::string failed = "Error: nothing is imported from " + FileName;

  TGDSHandler lib;
  lib.LoadFromFile(FileName);
  if (!lib.GDSLoaded) { // the reader has shown the fault
    LogAdd(failed + ": " + lib.LoadError());
    return false;
  }

  if (!AutoMap && !AskGdsChoices(dlg, lib)) return false;

  if (!(lib.UnitFact > 0) || !std::isfinite(lib.UnitFact)) {
    MessageDlg("The file's database unit (" + FloatToStr(lib.UnitFact) +
                   " m) is no length; nothing is imported",
               mtWarning, {mbOK}, 0);
    LogAdd(failed + ": no database unit");
    return false;
  }

  // What the chosen structures hold: the boundaries to lay, and what is left out. Only laid
  // boundaries give the new stack its layers.
  std::vector<TGdsCandidate> candidates;
  std::vector<std::string> skippedReferences;
  TImportTally left, refused;
  CollectGdsCandidates(lib, AutoMap ? nullptr : &dlg, candidates, skippedReferences, left, refused);

  const bool autoMapLayers = AutoMap || dlg.CbAutoMap;
  std::vector<int> sorted;
  for (const TGdsCandidate& c : candidates)
    if (std::find(sorted.begin(), sorted.end(), c.Boundary->Layer) == sorted.end())
      sorted.push_back(c.Boundary->Layer);
  std::sort(sorted.begin(), sorted.end());
  if (autoMapLayers && static_cast<int>(sorted.size()) > kMaxAutoMappedLayers) {
    BuildAutoMappedStack(static_cast<int>(sorted.size())); // refuses with its message
    LogAdd(failed + ": too many layers");
    return false;
  }

  // The library's extent, of every element read (also on ignored layers and in structures left
  // out): the enclosure takes its size and its lower-left corner lands on the origin, so an
  // outline drawn around the circuit keeps the conductors off the walls.
  const std::int32_t minX = lib.Minx, minY = lib.Miny, maxX = lib.Maxx, maxY = lib.Maxy;
  const double width = (static_cast<double>(maxX) - minX) * lib.UnitFact;
  const double depth = (static_cast<double>(maxY) - minY) * lib.UnitFact;
  if (!candidates.empty() && (!ImportCoordinateInRange(width) || !ImportCoordinateInRange(depth))) {
    MessageDlg("The file's database unit (" + FloatToStr(lib.UnitFact) +
                   " m) gives coordinates that are not finite or lie beyond " +
                   FloatToStr(MaxImportCoordinate) + " m; nothing is imported",
               mtWarning, {mbOK}, 0);
    LogAdd(failed + ": coordinates out of range");
    return false;
  }
  const bool discard = AutoMap || dlg.CBDiscardPrevious || !dlg.CBDiscardPreviousVisible;
  if (candidates.empty() || (discard && !(width > 0 && depth > 0))) {
    // An enclosure must have a size: a library without an area keeps the layout as it was.
    MessageDlg("The file holds no geometry with an area to import; the layout is left as it was", mtWarning,
               {mbOK}, 0);
    LogAdd(failed + ": no geometry with an area");
    return false;
  }
  if (discard) {
    if (!AutoMap && !StartNewLayout()) return false;
    BoxDimX = width;
    BoxDimZ = depth;
  }
  RecordImport();
  if (autoMapLayers) BuildAutoMappedStack(static_cast<int>(sorted.size()));
  const TImportedShapeDefaults defaults = ImportedShapeDefaults();

  FmEditShape.StatusPanel1 = "Translating into KVX: please WAIT.....";
  for (const std::string& line : skippedReferences)
    LogAdd(line);
  for (const TGdsCandidate& c : candidates) {
    const int v = autoMapLayers ? LayerPosition(c.Boundary->Layer, sorted) : c.Value;
    TRealPointArray vertices = OutlineOf(*c.Boundary, 1.0);
    for (TRealPoint& p : vertices)
      p = {(p.x - minX) * lib.UnitFact, (p.y - minY) * lib.UnitFact};
    AddImportedShape(vertices, v, dlg.CbSkipOverlap && !AutoMap, defaults);
    ProcessMessages();
  }
  if (!left.Empty() || !refused.Empty())
    LogAdd("GDSII import: " + (left.Empty() ? std::string() : "left out " + left.Text()) +
           (left.Empty() || refused.Empty() ? "" : "; ") +
           (refused.Empty() ? std::string() : "refused " + refused.Text()));
  FmEditShape.SortListaOggetti();
  FmEditShape.StatusPanel1 = "Translation Done";
  return true;
}

void ExportGDSFile(const std::string& FileName) {
  TGDSHandler lib;
  lib.VerNumber = 5;
  // The project's base name only: the file goes to foundries and partners, and a structure
  // name may hold only letters, digits, "_", "?" and "$".
  lib.LibraryName = GdsStructureName(ProjectFileName);
  lib.DateLastAccess = lib.DateLastModify = GdsNow();
  auto s = std::make_unique<TGDSStructure>();
  s->Name = lib.LibraryName;
  s->DateLastAccess = s->DateLastModify = lib.DateLastModify;

  auto coordinate = [](double metres, const std::string& what) {
    const std::int64_t nm = NanometresOf(metres);
    if (!std::isfinite(metres) || nm < std::numeric_limits<std::int32_t>::min() ||
        nm > std::numeric_limits<std::int32_t>::max())
      throw CadFileError(what + " lies beyond the GDSII coordinate range (about 2.1 m from the origin)");
    return static_cast<std::int32_t>(nm);
  };
  const TFmDialogExportDXF& dlg = FmDialogExportDXF;
  if (dlg.GroundChecked()) {
    const std::int32_t X = coordinate(BoxDimX, "The enclosure"), Z = coordinate(BoxDimZ, "The enclosure");
    auto b = std::make_unique<TGDSBoundary>();
    b->Layer = 0;
    b->Lxy = {{0, 0}, {X, 0}, {X, Z}, {0, Z}, {0, 0}};
    s->Elements.push_back(std::move(b));
  }
  for (std::size_t k = 0; k < ListaOggetti.size(); ++k) {
    const TMyShape& shape = *ListaOggetti[k];
    const int v = NSubs - shape.DLayer - 1;
    if (v < 1 || !dlg.Checked(static_cast<std::size_t>(v - 1)) || shape.RPoints.empty()) continue;
    const std::string what = "Shape " + std::to_string(k + 1) + " on layer " + std::to_string(v);
    if (shape.RPoints.size() > kMaxExportedShapeVertices)
      throw CadFileError(what + " has " + std::to_string(shape.RPoints.size()) +
                         " vertices; a GDSII boundary holds at most " +
                         std::to_string(kMaxExportedShapeVertices));
    auto b = std::make_unique<TGDSBoundary>();
    b->Layer = v;
    for (const TRealPoint& p : shape.RPoints)
      b->Lxy.push_back({coordinate(p.x, what), coordinate(p.y, what)});
    b->Lxy.push_back(b->Lxy.front());
    s->Elements.push_back(std::move(b));
  }
  lib.StructureList.push_back(std::move(s));
  lib.WriteToFile(FileName);
}

} // namespace quelmar
