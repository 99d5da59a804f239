// Reading an ASCII DXF file into the drawing model: the HEADER extents, the LAYER table, the
// BLOCKS and the ENTITIES (points, texts, lines, 3D faces, solids, circles, arcs, attribute
// definitions, attributes, block references with their attributes, polylines with their
// vertices, and lightweight polylines). Everything else is named in the caller's skipped list.
// A fault is shown with the line it was found at; inside ENTITIES the user may go on with the
// next entity. The drawing keeps what was read before a fault.
//
// The groups are read line by line here rather than through a DXF parsing library, because the
// program's behaviour is defined at that level: line numbers in every message, strict number
// conversions with their own messages, lines cut at 255 characters, a lone CR dropped, sections
// searched in order with a return to the last mark and the names met on the way listed, and the
// VERTEX flags that tell mesh vertices, faces and plain vertices apart.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cadexchange/dxf_drawing.h"

namespace quelmar {

// A format fault; the line number travels in the message after a line break.
class DXF_read_exception : public std::runtime_error {
public:
  DXF_read_exception(const std::string& err_msg, int line);
};

// Largest drawing read (the reader holds the file's text); only regular files are opened.
inline constexpr unsigned long long MaxDxfFileBytes = 1ull << 30;

// Reads the file named into a new drawing (named after the file without its folder). The
// skipped list, when given, receives what was passed over. A file that cannot be opened
// throws CadFileError; format faults are shown to the user and never thrown.
std::unique_ptr<DXF_Object> DxfFromFile(const std::string& path, std::vector<std::string>* skipped);
// The same for a file's bytes; the drawing is named `name`.
std::unique_ptr<DXF_Object> DxfFromBytes(std::string_view bytes, const std::string& name,
                                         std::vector<std::string>* skipped);

} // namespace quelmar
