#include "frame/ui/file_dialog_columns.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace quelmar {

namespace {
constexpr int kLeastWidth = 760; // [px] room for a name beside the other three columns
}

void ShowFileDialogColumnsWhole(QWidget& dialog) {
  auto* files = qobject_cast<QFileDialog*>(&dialog);
  if (!files) return;
  auto* view = files->findChild<QTreeView*>("treeView");
  if (!view) return; // a dialog of the desktop's own
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  if (dialog.width() < kLeastWidth) dialog.resize(kLeastWidth, dialog.height());
}

} // namespace quelmar
