// The data browser window ("Data Browser") over the global FmDataBrowser: one tree that mirrors
// the browser's nodes (rebuilt whenever the browser announces a change), the pop-up menu the
// browser configures per selected node, double click, the Delete key and in-place renaming of
// window nodes. Node pictures are drawn here (32 x 32). The window decides nothing itself.
#pragma once

#include <QWidget>
#include <map>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace quelmar {

class WindowFrame;
struct TBrowserNode;

class DataBrowserWindow : public QWidget {
public:
  explicit DataBrowserWindow(QWidget* parent = nullptr);
  ~DataBrowserWindow() override;
  QTreeWidget* Tree() const { return tree_; }
  // Rebuilds the tree from the browser's nodes, keeping the selection and the expanded folders.
  void Pull();
  // The pop-up menu as configured for the selected node.
  QMenu* ConfiguredMenu();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TBrowserNode* NodeOf(QTreeWidgetItem* item) const;
  void BuildMenu();

  QTreeWidget* tree_ = nullptr;
  QMenu* popup_ = nullptr;
  std::map<const TBrowserNode*, QTreeWidgetItem*> items_;
  bool pulling_ = false;
};

// Installs the data browser window and its frame command ("Data Browser" of the View menu).
void InstallNetdataWindows(WindowFrame& frame);

} // namespace quelmar
