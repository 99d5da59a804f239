// Translation between CAD files and the layout. The imports read a DXF drawing or a GDSII
// library, let the user map its layers (FmImportDLG) and turn every DXF POLYLINE and GDSII
// BOUNDARY of a mapped layer into a layout polygon (a rectangle when it is an axis-parallel
// rectangle); the DXF drawing stays as the editor's background picture (DXFImage). The GDSII
// import can also build a new layer stack with one editor layer per GDSII layer. The exports
// write the shapes of the editor layers checked in FmDialogExportDXF, DXF in the display unit
// and GDSII in nanometres. The imports report to the user through the platform's dialogs and
// change nothing when the file cannot be read or holds nothing to place; the exports throw
// CadFileError when the file cannot be written or a shape cannot be represented.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadexchange/dxf_drawing.h"

namespace quelmar {

// The editor's background drawing and whether it is shown; cleared together.
struct TDxfBackground {
  std::unique_ptr<DXF_Object> DXFImage;
  bool DXFImageLoaded = false;
};
extern TDxfBackground DxfBackground;
inline std::unique_ptr<DXF_Object>& DXFImage = DxfBackground.DXFImage;
inline bool& DXFImageLoaded = DxfBackground.DXFImageLoaded;
// "Clear DXF Image", New and Open: the background is dropped (and the command hidden).
void ClearDXFImage();
// The editor's two "Clear DXF Image" entries show only while a drawing is its background.
void ShowClearDXFImageCommands(bool shown);

// Both imports replace or extend the structure: while a computation goes they are refused (a beep,
// nothing read), as the editor's other editing commands are.
void ImportDXFFile(const std::string& FileName);
void ExportDXFFile(const std::string& FileName);
// AutoMap: no dialog; every boundary of every structure, one new editor layer per GDSII layer.
// False when nothing was imported (a file that cannot be read, a cancelled dialog, nothing to
// lay); the reason has been shown and logged.
bool ImportGDSFile(const std::string& FileName, bool AutoMap);
void ExportGDSFile(const std::string& FileName);

// The editor's Export command after its file dialog, with the name typed there and the filter
// chosen there. The filter decides the format; a name without an extension takes the filter's
// (".DXF", ".GDS"). An existing file other than the project is replaced only on OK to "File ...
// does exist: overwrite? ". The export window then picks the layers, and nothing is written
// unless it closes with OK. Returns the file written, empty when none.
enum class TExportFilter { DXF, GDSII };
std::string ExportFileName(const std::string& chosen, TExportFilter filter);
std::string Export1Click(const std::string& chosen, TExportFilter filter);

// The editor's Import command after its file dialog. The filter chosen there decides the reader,
// whatever the name's extension (a BMP picture named ".dib", a GDSII stream named ".gdsii"). A
// name without an extension takes the filter's (".DXF", ".GDS", ".BMP"), in whatever letter case
// the folder holds it; only when no such file is there and the bare name is, the bare name stays.
enum class TImportFilter { DXF, GDSII, BMP };
std::string ImportFileName(const std::string& chosen, TImportFilter filter);

// The index of the import dialog's entry "Layer<layer>=..." (the whole name compared), -1 when
// there is none.
int FindLayerEntry(int layer, const std::vector<std::string>& entries);
// The 1-based position of a layer number in a list, 0 when absent.
int LayerPosition(int layer, const std::vector<int>& list);
// A length as whole nanometres, truncated toward zero after a tolerance of 1e-6 nm, so that
// lengths typed in other units (4.1 mm is stored as 0.0040999999999999995 m) keep their exact
// nanometre value.
std::int64_t NanometresOf(double metres);
// The name a library and its structure get: the project's base name without folder and
// extension, letters, digits, "_", "?" and "$" only, at most 32 characters; "UNTITLED" when
// there is none.
std::string GdsStructureName(const std::string& projectFileName);

// Lays the automatically mapped stack for `count` GDSII layers; false (with a message) beyond
// the 46 the stack can hold.
bool BuildAutoMappedStack(int count);

// What the imports ask of the program around them. NewLayout starts from an empty layout when
// existing objects are discarded (by default: every shape and port is removed) and answers
// false when the user kept the current project; the import then changes nothing.
struct TCadExchangeServices {
  std::function<bool()> NewLayout;
};
extern TCadExchangeServices CadExchangeServices;

} // namespace quelmar
