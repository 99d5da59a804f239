#include "scripthost/script_menu.h"

#include <algorithm>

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

void Changed() {
  if (ScriptMenuChanged) ScriptMenuChanged();
}

ScriptMenuItem& Item(const ScriptCall& c) {
  auto* item = dynamic_cast<ScriptMenuItem*>(c.Self());
  if (!item) throw ScriptError("Invalid menu item");
  return *item;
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
  if (engine.Call(entry.Procedure()) == ScriptRunResult::Success) return true;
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
        Item(c).Caption = c.String(0);
        Changed();
      });
  // The name of the script procedure the entry runs.
  e.AddProperty(
      "TMenuItem", "property OnClick: string", [](ScriptCall& c) { c.Result().SetString(Item(c).OnClick); },
      [](ScriptCall& c) { Item(c).OnClick = c.String(0); });
  e.AddMethod("TMenuItem", "procedure Add(Item: TMenuItem)", [](ScriptCall& c) {
    if (!Item(c).Root) throw ScriptError("Menu entries can only be added to MainOrlixMenu.Items");
    auto added = std::dynamic_pointer_cast<ScriptMenuItem>(c.Arg(0).AsObject());
    if (!added || added->Root) throw ScriptError("Invalid menu item");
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
