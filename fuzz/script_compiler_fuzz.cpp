// The script compiler on arbitrary text, with the registrations a program makes (records,
// enumerations, sets, static matrices, host routines, a pointer variable). Text that compiles
// is run with small bounds and reset after a short time. Any outcome but a crash, a sanitizer
// report or a hang is fine.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "scripting/script_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  static bool flag = false;
  ScriptEngine e;
  e.AddIntegerConstant("MAXSTATICSIZE", 1000);
  e.AddType("Complesso", "record Re : double; Im : double; end");
  e.AddType("TMSGDLGBTN", "(mbYes, mbNo, mbOK, mbCancel)");
  e.AddType("TMSGDLGBUTTONS", "set of TMsgDlgBtn");
  e.AddType("TSCOMPLEXARRAY", "array[0..maxstaticsize] of complesso");
  e.AddType("TSCOMPLEXMATRIX", "array[0..maxstaticsize] of TSCOMPLEXARRAY");
  e.AddRoutine("Procedure CSUM( a, b : complesso; var c : complesso)", [](ScriptCall& c) {
    c.Arg(2).Field("Re").SetReal(c.Arg(0).Field("Re").AsReal() + c.Arg(1).Field("Re").AsReal());
  });
  e.AddRoutine("Function GetM(i: integer; var ok: boolean): TSComplexMatrix", [](ScriptCall& c) {
    c.Arg(1).SetBoolean(true);
    c.Result().Element(c.Integer(0) & 3).Element(1).Field("Im").SetReal(1);
  });
  e.AddRoutine("function Fail(const s: string): Word",
               [](ScriptCall& c) -> void { throw ScriptError(c.String(0)); });
  e.AddBooleanPointer("nodialogs", &flag);
  e.Limits.maxCallDepth = 64;
  e.Limits.maxHeapBytes = 32u << 20;
  e.Limits.maxStackSlots = 1u << 16;
  if (!e.Compile(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) e.Reset();
  });
  e.Execute();
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  return 0;
}
