/*
 * Shows the contents of a data file in a read-only text window. ShowDataFile loads the file into a
 * short-lived model, copies it into a viewer and places that in the main window's MDI area, or on
 * its own when there is none.
 */
#include "netdata/ui/view_data_file_window.h"

#include <QFontDatabase>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "frame/ui/main_window.h"

namespace quelmar {

// The model is read only during construction, so the caller may destroy it afterwards.
ViewDataFileWindow::ViewDataFileWindow(const TFmViewDataFile& model, QWidget* parent) : QWidget(parent) {
  setObjectName("FmViewDataFile");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(model.Caption));
  auto* memo = new QPlainTextEdit(this);
  memo->setObjectName("Memo1");
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The size is passed so that a zero byte does not end the text early. The bytes are read in the
  // system's local encoding, unlike the caption, which is taken as UTF-8.
  memo->setPlainText(QString::fromLocal8Bit(model.Memo1.data(), static_cast<qsizetype>(model.Memo1.size())));
  auto* menu = new QMenuBar(this);
  QAction* closeItem = menu->addAction("Close");
  closeItem->setObjectName("Close1");
  // Closing frees the viewer, with its MDI frame when it has one.
  connect(closeItem, &QAction::triggered, this, [this] {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->close();
    else
      close();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menu);
  layout->addWidget(memo);
  resize(560, 420);
}

ViewDataFileWindow* ShowDataFile(QWidget* mainWindow, const std::string& fileName) {
  TFmViewDataFile model;
  // Loading comes before the viewer is created, so an exception here leaves no widget behind.
  model.Load(fileName);
  auto* viewer = new ViewDataFileWindow(model);
  // The cast gives null for a null pointer as well as for another kind of widget; both lead to a
  // separate window.
  if (auto* main = dynamic_cast<MainWindow*>(mainWindow)) {
    QMdiSubWindow* sub = main->AddChild(viewer, ChildClose::Delete);
    sub->resize(viewer->size());
    sub->show();
  } else {
    viewer->show();
  }
  // The viewer deletes itself when closed, so a caller must not delete it or keep the pointer
  // beyond that.
  return viewer;
}

} // namespace quelmar
