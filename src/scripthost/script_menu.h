// Entries scripts add to the main menu: a script makes a TMenuItem, gives it a Caption and, in
// OnClick, the name of one of its own parameterless procedures, and adds it to MainOrlixMenu.Items.
// Choosing the entry runs that procedure in the script's compiled program after its main block
// has ended, with the globals the run left. An entry lives as long as its program: the program's
// owner removes its entries before the engine compiles or runs again and when the engine ends.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quelmar {

class ScriptEngine;
class ScriptMenuItem;
enum class ScriptRunResult;

struct TScriptMenuEntry {
  std::shared_ptr<ScriptMenuItem> Item;
  ScriptEngine* Engine = nullptr;
  std::string Caption() const;
  std::string Procedure() const;
};

// The entries in the order the scripts added them.
const std::vector<TScriptMenuEntry>& ScriptMenuEntries();
// Called after every change of the entries (the menu bar rebuilds its script entries).
extern std::function<void()> ScriptMenuChanged;
void RemoveScriptMenuEntries(const ScriptEngine& engine);
// How the entries of one engine's program run. The script window that owns the engine runs them
// as it runs its script, so that it shows the procedure running and its Reset, or its closing,
// stops one that loops; entries of an engine without a runner run through the engine's Call.
// An empty runner removes the engine's.
using TScriptMenuRunner = std::function<ScriptRunResult(const std::string& procedure)>;
void SetScriptMenuRunner(const ScriptEngine& engine, TScriptMenuRunner runner);
// Runs entry `index`'s procedure; false with the reason in `error` (an entry that is gone, a
// script still running, a procedure the script does not declare, a run-time error). A procedure
// stopped by Reset ended as the user asked: true.
bool RunScriptMenuEntry(std::size_t index, std::string& error);

// The TMainMenu and TMenuItem classes and the MainOrlixMenu variable.
void RegisterScriptMenu(ScriptEngine& engine);

} // namespace quelmar
