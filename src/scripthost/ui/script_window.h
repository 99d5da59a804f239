// The script window over TEditForm (caption "Untitled" or the script's file name): menus File,
// Edit, Run and Help, the tool bar ToolBScriptEditor sharing the menu's actions, the text editor
// with its breakpoint pop-up (F5), the "Compiler Output " pane with compiler messages in red and
// a one-panel status bar with the caret's line:column. Run, Compile and the steps run on the
// user-interface thread; while a script is paused the window handles one event at a time.
// ScriptDocument makes the window a document of the data browser: freed by the browser, but
// never while its script runs (the window is hidden, the script reset, and the window deleted
// once the run has ended).
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "netdata/ui/mdi_document.h"
#include "scripthost/script_window.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTextEdit;
class QToolBar;

namespace quelmar {

class MainWindow;
class ScriptEditorWidget;
class WindowFrame;

class ScriptWindow : public QWidget {
public:
  explicit ScriptWindow(QWidget* parent = nullptr);
  ~ScriptWindow() override;
  TEditForm& Model() { return *model_; }
  ScriptEditorWidget* Editor() const { return editor_; }
  QAction* Action(const std::string& name) const;
  QMenu* PopupMenu() const { return popup_; }
  // The window follows the model: caption, output pane, status, line colours, command states.
  void Pull();

private:
  QAction* AddAction(QMenu* menu, const char* name, const char* text, const QKeySequence& key,
                     const std::function<void()>& run);
  void BuildMenus(QMenuBar* bar);
  void BuildToolBar(QToolBar* bar);
  void PrintScript();

  ScriptEditorWidget* editor_ = nullptr;
  std::unique_ptr<TEditForm> model_;
  QTextEdit* output_ = nullptr;
  QLabel* status_ = nullptr;
  QMenu* popup_ = nullptr;
  std::map<std::string, QAction*> actions_;
};

class ScriptDocument : public MdiDocument {
public:
  explicit ScriptDocument(MainWindow* main);
  ~ScriptDocument() override;
  ScriptWindow* Window() const { return static_cast<ScriptWindow*>(widget_.data()); }
  void SetCaption(const std::string& caption) override;
  std::string PathName() const override;
  bool AutoRun() const override;
  void SetAutoRun(bool on) override;
  void Open(const std::string& fileName) override;
  std::optional<std::string> Open1Click() override;
  void Run2Click() override;
  void Rename(const std::string& pathName) override;
};

// Gives the data browser its script windows.
void InstallScripthostWindows(WindowFrame& frame);

} // namespace quelmar
