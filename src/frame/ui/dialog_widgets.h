// Small builders the editor's dialogs share: edits, lists and buttons carrying their control's
// name (so tests find them), buttons that never take Enter unless they are the dialog's default,
// and the modal showing that answers Cancel when the window is closed.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace quelmar {

inline QLineEdit* NamedEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

inline QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

inline QComboBox* NamedList(const char* name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  return combo;
}

// A list's items and selection from the model, without firing its change handler.
inline void FillList(QComboBox* combo, const std::vector<std::string>& items, int index) {
  QSignalBlocker block(combo);
  combo->clear();
  for (const std::string& s : items)
    combo->addItem(QString::fromStdString(s));
  combo->setCurrentIndex(index);
}

// Shows a dialog over `parent` modally; closing it by the window frame counts as Cancel.
template <class Dialog, class Model> int ShowModalDialog(QWidget* parent, Model& model) {
  Dialog dialog(parent, model);
  const int result = dialog.exec();
  return result == QDialog::Rejected ? mrCancel : result;
}

} // namespace quelmar
