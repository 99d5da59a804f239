// The data browser's scripts and media documents: creation, import, removal, run, the move
// between local and global scripts (commands and drag and drop) and the media players.
#include <algorithm>
#include <exception>

#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/script_run_confirmation.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace quelmar {

// Keeps the tree nodes of script and media windows in step with the windows themselves. Whether a
// script is local or global is held only by its node's parent: Scripts reads it there, and
// MoveScript changes it without touching the window. Commands on the selected node go through
// SelectedOf. Tree changes come first, then NotifyDocuments, then Notify, so listeners read the
// finished state. The variable below is asked before RunScript1Click runs a script; while it is
// empty, no question is put.
std::function<bool(const std::string& pathName)> ConfirmScriptRun;

namespace {} // namespace

TDocumentWindow* TFmDataBrowser::SelectedOf(TDocumentKind kind) const {
  // An empty result of KindOf compares unequal to every kind, so a node without a known window
  // also gives null.
  if (!Selected || KindOf(Selected->Window) != kind) return nullptr;
  return Selected->Window;
}

// Looks at direct children only: a script that TreeViewDragDrop placed beside the folders is in
// neither list.
std::vector<TDocumentWindow*> TFmDataBrowser::Scripts(bool global) const {
  std::vector<TDocumentWindow*> out;
  for (const auto& node : Fixed(global ? TFixedNode::GlobalScript : TFixedNode::Script).Children)
    if (KindOf(node->Window) == TDocumentKind::Script) out.push_back(node->Window);
  return out;
}

// Hands the node's ownership from one child list to the other. The node object itself stays at its
// address, so Selected and other plain pointers to it remain valid. The script must have a parent.
void TFmDataBrowser::MoveScript(TBrowserNode* script, TBrowserNode& parent, std::size_t at) {
  auto& from = script->Parent->Children;
  const auto it =
      std::find_if(from.begin(), from.end(), [script](const auto& c) { return c.get() == script; });
  if (it == from.end()) return;
  std::unique_ptr<TBrowserNode> moving = std::move(*it);
  from.erase(it);
  // Clamped only after the erase, because both lists may be the same: with three children and at =
  // 3, two remain, at becomes 2 and the script ends up last.
  at = std::min(at, parent.Children.size());
  moving->Parent = &parent;
  parent.Children.insert(parent.Children.begin() + static_cast<std::ptrdiff_t>(at), std::move(moving));
}

TDocumentWindow* TFmDataBrowser::AddScript(bool global) {
  // Numbered by every script, local and global.
  TDocumentWindow* w = AddDocument(TDocumentKind::Script);
  if (!w) return nullptr;
  // Moved before the notifications, so that listeners already find the script among the global
  // ones.
  if (global) {
    TBrowserNode& g = Fixed(TFixedNode::GlobalScript);
    MoveScript(NodeOf(w), g, g.Children.size());
  }
  w->ShowDocument();
  MarkProjectModified();
  NotifyDocuments();
  Notify();
  return w;
}

void TFmDataBrowser::AddScriptFromFile1Click() {
  TDocumentWindow* w = AddScript1Click();
  if (!w) return;
  // A cancelled dialog leaves the new empty script in place.
  if (const std::optional<std::string> chosen = w->Open1Click()) {
    // AddScript has already notified with the empty script; the chosen file changes path and text,
    // hence the second round.
    if (TBrowserNode* node = NodeOf(w)) node->Text = *chosen;
    NotifyDocuments();
    Notify();
  }
}

bool TFmDataBrowser::ImportScript(const std::string& filename, bool global) {
  // Both conditions are tested before AddDocument, so a missing file leaves no empty script window
  // behind.
  if (!FileExists(filename) || !CanCreate(TDocumentKind::Script)) return false;
  TDocumentWindow* w = AddDocument(TDocumentKind::Script);
  if (!w) return false;
  // Opened before the caption is read, so the node shows the caption the window has after loading.
  w->Open(filename);
  TBrowserNode* node = NodeOf(w);
  node->Text = w->Caption();
  if (global) {
    TBrowserNode& g = Fixed(TFixedNode::GlobalScript);
    MoveScript(node, g, g.Children.size());
  }
  NotifyDocuments();
  Notify();
  return true;
}

void TFmDataBrowser::RemoveScript1Click() {
  if (!SelectedOf(TDocumentKind::Script)) return;
  if (MessageDlg("Script program " + Selected->Text + " will be removed. Are you sure?", mtInformation,
                 mbYesNo, 0) != mrYes)
    return;
  RemoveWindow(Selected->Window);
  MarkProjectModified(); // the project names its scripts
  NotifyDocuments();
  Notify();
}

void TFmDataBrowser::RunScript1Click() {
  // Null for any other selection; tested below together with the confirmation, which gets the
  // script's path.
  TDocumentWindow* w = SelectedOf(TDocumentKind::Script);
  // The user's own act: the script's boxes are shown during a computation too.
  const TRunDialogPass askedByTheUser;
  if (!w || (ConfirmScriptRun && !ConfirmScriptRun(w->PathName()))) return;
  w->Run2Click();
}

void TFmDataBrowser::MakescriptGlobal1Click() {
  if (!SelectedOf(TDocumentKind::Script)) return;
  TBrowserNode& g = Fixed(TFixedNode::GlobalScript);
  MoveScript(Selected, g, g.Children.size());
  MarkProjectModified(); // the project no longer names it
  NotifyDocuments();
  Notify();
}

void TFmDataBrowser::MakeScriptLocal1Click() {
  if (!SelectedOf(TDocumentKind::Script)) return;
  TBrowserNode& l = Fixed(TFixedNode::Script);
  MoveScript(Selected, l, l.Children.size());
  MarkProjectModified(); // the project names it now
  NotifyDocuments();
  Notify();
}

void TFmDataBrowser::AutoRun1Click() {
  if (TDocumentWindow* w = SelectedOf(TDocumentKind::Script)) w->SetAutoRun(!w->AutoRun());
  MarkProjectModified();
  NotifyDocuments();
  Notify();
}

void TFmDataBrowser::TreeViewDragDrop(TBrowserNode* target, bool onIndent) {
  if (!target || !SelectedOf(TDocumentKind::Script)) return;
  TBrowserNode& local = Fixed(TFixedNode::Script);
  TBrowserNode& global = Fixed(TFixedNode::GlobalScript);
  if (target != &local && target != &global) return;
  // Remembered before the move, which rewrites the node's Parent; a drop on the script's own
  // folder only reorders it and does not mark the project.
  const TBrowserNode* from = Selected->Parent;
  if (!onIndent) {
    MoveScript(Selected, *target, target->Children.size());
  } else {
    // Before the folder, as its sibling (the folders are children of the root).
    TBrowserNode& root = *target->Parent;
    // The folder's own index is the insertion point: a script coming from a folder onto one at
    // index 5 takes 5 and pushes the folder to 6.
    const auto it = std::find_if(root.Children.begin(), root.Children.end(),
                                 [target](const auto& c) { return c.get() == target; });
    MoveScript(Selected, root, static_cast<std::size_t>(it - root.Children.begin()));
  }
  // The project names its own scripts, not the global ones.
  if (Selected && Selected->Parent != from) MarkProjectModified();
  NotifyDocuments();
  Notify();
}

// The result tells only whether a file was opened; false can also mean that a player was made
// without a file or without autoplay.
bool TFmDataBrowser::AddMediaDoc(const std::string& filename, bool autoplay) {
  TDocumentWindow* w = AddDocument(TDocumentKind::Multimedia);
  if (!w) return false;
  bool opened = false;
  if (!filename.empty()) {
    w->SetMediaFile(filename);
    w->SetCaption("Multimedia doc " + filename);
    if (autoplay) {
      try {
        w->OpenMedia();
        // Reached only if OpenMedia did not throw. After an error the player stays, with its file
        // and caption set, and is still shown and announced.
        opened = true;
      } catch (const std::exception& e) {
        MessageDlg(std::string("Media Player error: ") + e.what(), mtError, {mbOK}, 0);
      }
    }
  }
  w->ShowDocument();
  NotifyDocuments();
  Notify();
  return opened;
}

void TFmDataBrowser::AddaMediaPlayer1Click() {
  // Tested here because AddMediaDoc returns false for an empty name even on success, so its result
  // could not decide whether to mark the project.
  if (!CanCreate(TDocumentKind::Multimedia)) return;
  AddMediaDoc("", false);
  MarkProjectModified();
}

void TFmDataBrowser::RemoveaMultimediaPlayer1Click() {
  if (!SelectedOf(TDocumentKind::Multimedia)) return;
  if (MessageDlg("Multimedia document " + Selected->Text + " will be removed. Are you sure?", mtInformation,
                 mbYesNo, 0) != mrYes)
    return;
  TDocumentWindow* w = Selected->Window;
  // The file is closed while the window still exists, before RemoveWindow takes it away.
  w->CloseMedia();
  RemoveWindow(w);
  MarkProjectModified(); // the project names its media
  NotifyDocuments();
  Notify();
}

std::vector<std::string> TFmDataBrowser::MediaFiles() const {
  std::vector<std::string> files;
  for (const auto& w : List(TDocumentKind::Multimedia)) {
    const std::string path = w->MediaPathName();
    // Players without a file and files no longer on disk are skipped silently; two players with
    // the same file give it twice.
    if (!path.empty() && FileExists(path)) files.push_back(path);
  }
  return files;
}

} // namespace quelmar
