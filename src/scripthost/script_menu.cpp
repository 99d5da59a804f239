#include "scripthost/script_menu.h"

#include <algorithm>
#include <map>

#include "scripting/script_engine.h"

namespace quelmar {

class ScriptMenuItem : public ScriptHostObject {
public:
  std::string Caption, OnClick;
  bool Root = false; // MainOrlixMenu.Items
};

std::function<void()> ScriptMenuChanged;

namespace {

std::vector<TScriptMenuEntry> entries;
std::map<const ScriptEngine*, TScriptMenuRunner> runners;

void Changed() {
  if (ScriptMenuChanged) ScriptMenuChanged();
}

ScriptMenuItem& Item(const ScriptCall& c) {
  auto* item = dynamic_cast<ScriptMenuItem*>(c.Self());
  if (!item) throw ScriptError("Invalid menu item");
  return *item;
}

// What an entry costs against the script's heap cap besides its texts.
constexpr std::size_t kEntryBytes = sizeof(TScriptMenuEntry) + sizeof(ScriptMenuItem) + 64;

// A text of the item, its bytes counted against the script's heap cap.
void SetText(ScriptCall& c, std::string& field) {
  std::string text = c.String(0);
  c.Charge(Item(c), static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(field.size()));
  field = std::move(text);
}

} // namespace

std::string TScriptMenuEntry::Caption() const {
  return Item ? Item->Caption : std::string();
}
std::string TScriptMenuEntry::Procedure() const {
  return Item ? Item->OnClick : std::string();
}

const std::vector<TScriptMenuEntry>& ScriptMenuEntries() {
  return entries;
}

void RemoveScriptMenuEntries(const ScriptEngine& engine) {
  const auto gone = std::erase_if(entries, [&](const TScriptMenuEntry& e) { return e.Engine == &engine; });
  if (gone > 0) Changed();
}

void SetScriptMenuRunner(const ScriptEngine& engine, TScriptMenuRunner runner) {
  if (runner)
    runners[&engine] = std::move(runner);
  else
    runners.erase(&engine);
}

bool RunScriptMenuEntry(std::size_t index, std::string& error) {
  if (index >= entries.size()) {
    error = "The menu entry is no longer there";
    return false;
  }
  const TScriptMenuEntry entry = entries[index]; // the procedure may change the entries
  ScriptEngine& engine = *entry.Engine;
  if (engine.Running()) {
    error = "The script of this menu entry is running";
    return false;
  }
  const auto runner = runners.find(&engine);
  const ScriptRunResult result =
      runner != runners.end() ? runner->second(entry.Procedure()) : engine.Call(entry.Procedure());
  // A procedure the user stopped (Reset, closing its window) ended as asked: no error to show.
  if (result == ScriptRunResult::Success || result == ScriptRunResult::Reset) return true;
  error = engine.LastError().row > 0 ? engine.LastError().Report() : engine.LastError().text;
  return false;
}

void RegisterScriptMenu(ScriptEngine& e) {
  e.AddClass("TMenuItem");
  e.AddClass("TMainMenu");
  e.AddMethod("TMenuItem", "constructor Create(AOwner: TMainMenu)",
              [](ScriptCall& c) { c.Result().SetObject(std::make_shared<ScriptMenuItem>()); });
  e.AddProperty(
      "TMenuItem", "property Caption: string", [](ScriptCall& c) { c.Result().SetString(Item(c).Caption); },
      [](ScriptCall& c) {
        SetText(c, Item(c).Caption);
        Changed();
      });
  // The name of the script procedure the entry runs.
  e.AddProperty(
      "TMenuItem", "property OnClick: string", [](ScriptCall& c) { c.Result().SetString(Item(c).OnClick); },
      [](ScriptCall& c) { SetText(c, Item(c).OnClick); });
  e.AddMethod("TMenuItem", "procedure Add(Item: TMenuItem)", [](ScriptCall& c) {
    if (!Item(c).Root) throw ScriptError("Menu entries can only be added to MainOrlixMenu.Items");
    auto added = std::dynamic_pointer_cast<ScriptMenuItem>(c.Arg(0).AsObject());
    if (!added || added->Root) throw ScriptError("Invalid menu item");
    // The entry keeps its item, texts included, after the script frees it: the menu pays for it.
    c.Charge(Item(c),
             static_cast<std::ptrdiff_t>(kEntryBytes + added->Caption.size() + added->OnClick.size()));
    entries.push_back({added, &c.Engine()});
    Changed();
  });
  auto root = std::make_shared<ScriptMenuItem>();
  root->Root = true;
  e.AddProperty("TMainMenu", "property Items: TMenuItem",
                [root](ScriptCall& c) { c.Result().SetObject(root); }, {});
  e.AddObjectVariable("MainOrlixMenu", "TMainMenu", std::make_shared<ScriptHostObject>());
}

} // namespace quelmar
