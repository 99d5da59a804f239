// Small builders the windows share: edits, lists, buttons, check boxes and radio groups carrying
// their control's name (so tests find them), the last two bound to the model; buttons that never
// take Enter unless they are the dialog's default; and the modal showing that answers Cancel when
// the window is closed.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QString>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frame/ui/model_binding.h"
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

// A check box bound to the model; `name` is the control's (null: none).
inline QCheckBox* BoundCheck(ModelBinding& b, const char* name, const char* caption,
                             std::function<bool()> get, std::function<void(bool)> set) {
  auto* box = new QCheckBox(caption);
  if (name) box->setObjectName(name);
  b.Check(box, std::move(get), std::move(set));
  return box;
}

inline QCheckBox* BoundCheck(ModelBinding& b, const char* name, const char* caption, bool& value) {
  return BoundCheck(
      b, name, caption, [&value] { return value; }, [&value](bool checked) { value = checked; });
}

// A captioned radio group, one button per item in a column; the buttons' ids are the item
// indices, bound to the model's item index.
inline QGroupBox* BoundRadio(ModelBinding& b, const char* name, const char* caption,
                             std::initializer_list<const char*> items, std::function<int()> get,
                             std::function<void(int)> set) {
  auto* group = new QGroupBox(caption);
  if (name) group->setObjectName(name);
  auto* layout = new QVBoxLayout(group);
  auto* buttons = new QButtonGroup(group);
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(item);
    layout->addWidget(radio);
    buttons->addButton(radio, id++);
  }
  b.Radio(buttons, std::move(get), std::move(set));
  return group;
}

inline QGroupBox* BoundRadio(ModelBinding& b, const char* name, const char* caption,
                             std::initializer_list<const char*> items, int& index) {
  return BoundRadio(
      b, name, caption, items, [&index] { return index; }, [&index](int i) { index = i; });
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
