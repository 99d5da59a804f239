#include "scripthost/script_runner.h"

#include <new>

#include "platform/files.h"
#include "scripthost/program_interface.h"
#include "scripthost/script_menu.h"
#include "scripting/script_engine.h"
#include "scripting/script_limits.h"

namespace quelmar {

namespace {

int RunScript(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: quelmar-script file.pas\n";
    return 2;
  }
  const std::string& fileName = args[0];
  std::string source;
  // The size is checked before a byte is read: a huge (or sparse) file costs neither time nor memory.
  if (const int code = ReadFileBytes(fileName, source, kMaxScriptSourceBytes);
      code == IoCode::kFileTooLarge) {
    err << ExtractFileName(fileName) << "(1:1): " << SourceTooLargeText << "\n";
    return 1;
  } else if (code != 0) {
    err << fileName << ": " << IOErrorMessage(code) << "\n";
    return 2;
  }
  ScriptEngine engine;
  RegisterProgramInterface(engine);
  // Without a menu bar an entry the script adds would outlive its engine.
  struct DropEntries {
    ScriptEngine& e;
    ~DropEntries() { RemoveScriptMenuEntries(e); }
  } dropEntries{engine};
  // Output that cannot be written (a full disk, /dev/full, a closed pipe) stops the script: its
  // results would be lost, and a loop that prints would never end.
  bool outputFailed = false;
  const auto write = [&](const std::string& text) {
    if (outputFailed) return;
    out << text << std::flush;
    if (!out) {
      outputFailed = true;
      engine.Reset();
    }
  };
  engine.Hooks.Output = write;
  engine.Hooks.ShowMessage = [write](const std::string& text) { write(text + "\n"); };
  ScriptSourceOptions options;
  options.fileName = ExtractFileName(fileName);
  options.folder = ExtractFilePath(ExpandFileName(fileName));
  const bool compiled = engine.Compile(source, options);
  for (const ScriptCompileMessage& m : engine.CompileMessages())
    err << m.file << "(" << m.row << ":" << m.col << "): " << m.text << "\n";
  if (!compiled) return 1;
  const ScriptRunResult result = engine.Execute();
  if (outputFailed || !out.flush()) {
    err << OutputFailedText << "\n";
    return 2;
  }
  if (result == ScriptRunResult::Success) return 0;
  engine.LastError().WriteReport(err);
  err << "\n";
  return 1;
}

} // namespace

int RunScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A script that used up the address space may leave too little to report it: it ends as the
  // script's own "Out of memory" does, never by an uncaught exception.
  try {
    return RunScript(args, out, err);
  } catch (const std::bad_alloc&) {
    err << "Runtime Error: Out of memory\n";
    return 1;
  }
}

} // namespace quelmar
