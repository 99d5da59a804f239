// libFuzzer harness for the GDSII stream reader: the input is the file's bytes. Message boxes
// go to a service that answers OK and keeps nothing. Built and run briefly by scripts/fuzz.
#include <cstdint>
#include <string_view>

#include "cadexchange/gdsii_library.h"
#include "cadexchange/layout_import.h"
#include "platform/dialogs.h"

namespace {
class SilentDialogs : public quelmar::DialogService {
public:
  int Ask(const quelmar::DialogRequest&, bool) override { return quelmar::mrOk; }
  void Beep(quelmar::BeepKind) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SilentDialogs dialogs;
  quelmar::SetDialogService(&dialogs);
  quelmar::TGDSHandler lib;
  lib.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lib.GDSLoaded) {
    // The import's check of every outline it would lay.
    for (const auto& s : lib.StructureList)
      for (const auto& e : s->Elements) {
        quelmar::TRealPointArray outline;
        for (const quelmar::GdsPoint& p : e->Lxy)
          outline.push_back({p.x * lib.UnitFact, p.y * lib.UnitFact});
        quelmar::OutlineFault(outline);
      }
    try {
      lib.WriteToBytes();
    } catch (const quelmar::CadFileError&) {
    }
  }
  return 0;
}
