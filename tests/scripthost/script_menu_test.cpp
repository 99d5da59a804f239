// Main-menu entries a script adds: each runs one of the script's procedures after its main block
// has ended, with the globals the run left, and goes with its program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scripthost/program_interface.h"
#include "scripthost/script_menu.h"
#include "scripting/script_engine.h"

namespace quelmar {
namespace {

constexpr const char* kScript = R"(program tools;
var Item: TMenuItem;
    Count: Integer;

procedure Hello;
begin
  Count := Count + 1;
  Writeln('hello ' + IntToStr(Count));
end;

procedure Broken;
var a: array of Integer;
begin
  a[3] := 1;
end;

begin
  Count := 10;
  Item := TMenuItem.Create(MainOrlixMenu);
  Item.Caption := 'Say hello';
  Item.OnClick := 'Hello';
  MainOrlixMenu.Items.Add(Item);
  Item := TMenuItem.Create(MainOrlixMenu);
  Item.Caption := 'Fail';
  Item.OnClick := 'Broken';
  MainOrlixMenu.Items.Add(Item);
  Item := TMenuItem.Create(MainOrlixMenu);
  Item.Caption := 'Nothing';
  Item.OnClick := 'NoSuchProcedure';
  MainOrlixMenu.Items.Add(Item);
end.
)";

TEST(ScriptMenu, EntriesRunTheScriptsProceduresAfterItsMainBlockAndGoWithItsProgram) {
  auto engine = std::make_unique<ScriptEngine>();
  RegisterProgramInterface(*engine);
  std::string output;
  engine->Hooks.Output = [&output](const std::string& text) { output += text; };
  int changes = 0;
  ScriptMenuChanged = [&changes] { ++changes; };
  ASSERT_TRUE(engine->Compile(kScript));
  ASSERT_EQ(engine->Execute(), ScriptRunResult::Success) << engine->LastError().Report();
  ASSERT_EQ(ScriptMenuEntries().size(), 3u);
  EXPECT_EQ(ScriptMenuEntries()[0].Caption(), "Say hello");
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(output.empty());

  std::string error;
  // The globals are those the main block left, and each call keeps its changes.
  EXPECT_TRUE(RunScriptMenuEntry(0, error)) << error;
  EXPECT_TRUE(RunScriptMenuEntry(0, error)) << error;
  EXPECT_EQ(output, "hello 11\nhello 12\n");
  const struct {
    std::size_t entry;
    const char* error;
  } failures[] = {{1, "Runtime Error: "}, {2, "Unknown procedure NoSuchProcedure"}, {7, "no longer there"}};
  for (const auto& f : failures) {
    error.clear();
    EXPECT_FALSE(RunScriptMenuEntry(f.entry, error)) << f.entry;
    EXPECT_NE(error.find(f.error), std::string::npos) << error;
  }
  EXPECT_TRUE(RunScriptMenuEntry(0, error)) << error; // a failed entry leaves the program usable
  EXPECT_EQ(output, "hello 11\nhello 12\nhello 13\n");

  // Only the main menu's entry list takes entries.
  ASSERT_TRUE(engine->Compile("var a, b: TMenuItem; begin a := TMenuItem.Create(MainOrlixMenu); "
                              "b := TMenuItem.Create(MainOrlixMenu); a.Add(b); end."));
  EXPECT_EQ(engine->Execute(), ScriptRunResult::Error);
  RemoveScriptMenuEntries(*engine);
  EXPECT_TRUE(ScriptMenuEntries().empty());

  // The entries of a program go with its engine's owner.
  ASSERT_TRUE(engine->Compile(kScript));
  ASSERT_EQ(engine->Execute(), ScriptRunResult::Success);
  EXPECT_EQ(ScriptMenuEntries().size(), 3u);
  RemoveScriptMenuEntries(*engine);
  EXPECT_TRUE(ScriptMenuEntries().empty());
  ScriptMenuChanged = nullptr;
}

// Menu items count against the script's heap cap like every object a script makes: the items, their
// texts and the entries the menu keeps after the script freed its items.
TEST(ScriptMenu, ItemsTheirTextsAndEntriesCountAgainstTheHeapCap) {
  const struct {
    const char* what;
    const char* body;
  } cases[] = {
      {"items", "for i := 1 to 100000 do m := TMenuItem.Create(MainOrlixMenu);"},
      {"captions", "SetLength(s, 65536); for i := 1 to 100 do begin m := TMenuItem.Create(MainOrlixMenu); "
                   "m.Caption := s; end;"},
      {"entries of freed items", "for i := 1 to 100000 do begin m := TMenuItem.Create(MainOrlixMenu); "
                                 "MainOrlixMenu.Items.Add(m); m.Free; end;"},
      {"one item added again and again",
       "m := TMenuItem.Create(MainOrlixMenu); for i := 1 to 100000 do MainOrlixMenu.Items.Add(m);"},
  };
  for (const auto& c : cases) {
    ScriptEngine engine;
    RegisterProgramInterface(engine);
    engine.Limits.maxHeapBytes = std::size_t(1) << 20;
    ASSERT_TRUE(
        engine.Compile(std::string("var m: TMenuItem; s: string; i: Integer;\nbegin\n") + c.body + "\nend."))
        << c.what << ": " << engine.CompileMessages().at(0).text;
    EXPECT_EQ(engine.Execute(), ScriptRunResult::Error) << c.what;
    EXPECT_EQ(engine.LastError().text, "Out of memory") << c.what;
    RemoveScriptMenuEntries(engine);
  }
}

} // namespace
} // namespace quelmar
