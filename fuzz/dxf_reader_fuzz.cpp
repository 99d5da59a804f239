// libFuzzer harness for the DXF reader: the input is the file's text. Message boxes go to a
// service that answers OK (go on with the next entity) and keeps nothing; the drawing read is
// then measured, drawn on a canvas that does nothing and written again. Built and run briefly
// by scripts/fuzz.
#include <cstdint>
#include <string_view>

#include "cadexchange/dxf_entities.h"
#include "cadexchange/dxf_reader.h"
#include "cadexchange/layout_import.h"
#include "platform/dialogs.h"

namespace {
class SilentDialogs : public quelmar::DialogService {
public:
  int Ask(const quelmar::DialogRequest&, bool) override { return quelmar::mrOk; }
  void Beep(quelmar::BeepKind) override {}
};

class NullCanvas : public quelmar::DxfCanvas {
public:
  void Line(quelmar::TPoint, quelmar::TPoint) override {}
  void Ellipse(quelmar::TPoint, quelmar::TPoint) override {}
  void Arc(quelmar::TPoint, quelmar::TPoint, quelmar::TPoint, quelmar::TPoint) override {}
  void Polygon(const std::vector<quelmar::TPoint>&) override {}
  void Polyline(const std::vector<quelmar::TPoint>&) override {}
  void Pixel(quelmar::TPoint, quelmar::TColor) override {}
  void TextOut(quelmar::TPoint, int, const std::string&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SilentDialogs dialogs;
  quelmar::SetDialogService(&dialogs);
  std::vector<std::string> skipped;
  try {
    auto d =
        quelmar::DxfFromBytes(std::string_view(reinterpret_cast<const char*>(data), size), "f.dxf", &skipped);
    NullCanvas canvas;
    const quelmar::coord_convert map = [](const quelmar::Point3D&, const quelmar::Matrix*) {
      return quelmar::TPoint{};
    };
    for (auto& l : d->layer_lists)
      for (auto& list : l->entity_lists) {
        list->draw_primitives(canvas, map, nullptr);
        // The import's check of every polyline outline where it is drawn.
        for (const auto& e : list->entities)
          if (const auto* poly = dynamic_cast<const quelmar::Polyline_*>(e.get())) {
            quelmar::TRealPointArray outline;
            for (quelmar::Point3D p : poly->polypoints) {
              if (poly->OCS_WCS) p = quelmar::transform_point(p, *poly->OCS_WCS);
              outline.push_back({p.x - d->emin.x, p.y - d->emin.y});
            }
            quelmar::OutlineFault(outline);
          }
      }
    d->to_DXF();
  } catch (const quelmar::DXF_exception&) {
    // more than 16 attributes on a reference inside a block: reported to the importer
  }
  return 0;
}
