// Small builders the editor's dialogs share: edits and buttons carrying their control's name (so
// tests find them), buttons that never take Enter unless they are the dialog's default.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>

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

} // namespace quelmar
