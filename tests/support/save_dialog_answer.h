// Answers the application's file dialogs in widget tests: every save dialog that shows while the
// returned timer lives gets `file` typed as its name and is accepted, or is cancelled when `file`
// is empty. It tries again on each tick: an accept made before the dialog is ready is ignored.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace quelmar {

inline std::unique_ptr<QTimer> AnswerSaveDialog(const QString& file) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(20);
  QObject::connect(timer.get(), &QTimer::timeout, [file] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      if (file.isEmpty()) {
        dialog->reject();
      } else {
        // selectFile leaves a focused name field as it is, so the name is typed into it.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
          name->setText(file);
        else
          dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
      }
    }
  });
  timer->start();
  return timer;
}

} // namespace quelmar
