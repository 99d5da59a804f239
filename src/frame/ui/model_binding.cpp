/*
 * Each binding call connects a widget's signal to a model change and adds a closure to pulls_ that
 * copies the model value back. User input runs through Handle, which applies the change and then
 * calls Pull to rewrite the bound widgets. The pulling_ flag keeps this write-back from counting
 * as input. Closures hold plain pointers and references, so bound widgets and model fields must
 * stay alive while signals or Pull can reach them.
 */
#include "frame/ui/model_binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "frame/floating_point_flags.h"
#include "frame/ui/slot_guard.h"
#include "platform/edit_field.h"

namespace quelmar {

// A signal raised during a pull is an echo of the write-back and is dropped. The pull has its own
// guarded run, so once the guard returns from the handler the widgets are rewritten, whatever the
// handler managed to change.
void ModelBinding::Handle(const std::function<void()>& handler) {
  if (pulling_) return;
  RunGuarded(handler);
  RunGuarded([this] { Pull(); });
}

void ModelBinding::Check(QAbstractButton* box, std::function<bool()> get, std::function<void(bool)> set) {
  connect(box, &QAbstractButton::toggled, this, [this, set](bool checked) { Handle([&] { set(checked); }); });
  pulls_.push_back([box, get] {
    QSignalBlocker block(box);
    box->setChecked(get());
  });
}

void ModelBinding::Radio(QButtonGroup* group, std::function<int()> get, std::function<void(int)> set) {
  // Changing the choice toggles two buttons, the old one off and the new one on. Only the "on"
  // report counts, so set runs once per choice.
  connect(group, &QButtonGroup::idToggled, this, [this, set](int id, bool checked) {
    if (checked) Handle([&] { set(id); });
  });
  pulls_.push_back([group, get] {
    const int index = get();
    for (QAbstractButton* b : group->buttons()) {
      // This silences the button, not the group: an idToggled sent by the group itself is stopped
      // by pulling_ in Handle.
      QSignalBlocker block(b);
      // Exclusive groups cannot show "no item"; switch it off to clear them all.
      group->setExclusive(false);
      b->setChecked(group->id(b) == index);
      group->setExclusive(true);
    }
  });
}

void ModelBinding::Edit(QLineEdit* edit, TEditField& field, std::function<void()> onExit,
                        std::function<void()> onChange) {
  // textEdited comes from typing, not from setText. Without onChange no pull follows a keystroke.
  connect(edit, &QLineEdit::textEdited, this, [this, &field, onChange](const QString& text) {
    RunGuarded([&] { field.UserEdit(text.toStdString()); });
    if (onChange) Handle(onChange);
  });
  OnExit(edit, std::move(onExit));
  pulls_.push_back([edit, &field] {
    QSignalBlocker block(edit);
    const QString text = QString::fromStdString(field.Text);
    // setText moves the cursor to the end, so equal text is left alone; otherwise a pull after
    // onChange would disturb typing mid-word.
    if (edit->text() != text) edit->setText(text);
    // Must come after setText, which clears the widget's modified flag.
    edit->setModified(field.Modified);
  });
}

void ModelBinding::Edit(QLineEdit* edit, std::string& text, std::function<void()> onExit,
                        std::function<void()> onChange) {
  connect(edit, &QLineEdit::textEdited, this, [this, &text, onChange](const QString& typed) {
    text = typed.toStdString();
    if (onChange) Handle(onChange);
  });
  OnExit(edit, std::move(onExit));
  pulls_.push_back([edit, &text] {
    QSignalBlocker block(edit);
    const QString shown = QString::fromStdString(text);
    if (edit->text() != shown) edit->setText(shown);
  });
}

void ModelBinding::OnExit(QLineEdit* edit, std::function<void()> onExit) {
  // Without a handler neither the filter nor an entry in exits_ is needed.
  if (!onExit) return;
  edit->installEventFilter(this);
  exits_.emplace_back(edit, std::move(onExit));
}

bool ModelBinding::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the field, not the window losing activation or a pop-up menu opening over it.
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
      return QObject::eventFilter(watched, event);
    for (auto& [object, onExit] : exits_)
      if (object == watched) Handle(onExit);
  }
  // The event is passed on in every case, so the edit still handles its own loss of focus.
  return QObject::eventFilter(watched, event);
}

void ModelBinding::Label(QLabel* label, std::function<std::string()> get) {
  pulls_.push_back([label, get] { label->setText(QString::fromStdString(get())); });
}

void ModelBinding::Visible(QWidget* widget, std::function<bool()> get) {
  pulls_.push_back([widget, get] { widget->setVisible(get()); });
}

void ModelBinding::Click(QAbstractButton* button, std::function<void()> handler) {
  connect(button, &QAbstractButton::clicked, this, [this, handler] { Handle(handler); });
}

void ModelBinding::Trigger(QAction* action, std::function<void()> handler) {
  connect(action, &QAction::triggered, this, [this, handler] { Handle(handler); });
}

// Runs the closures in the order they were bound. A call made from inside a pull returns at once,
// which ends the loop when a getter makes the model announce a change.
void ModelBinding::Pull() {
  if (pulling_) return;
  // A run announces its progress from inside its arithmetic: the widgets' own must not count.
  KeepFloatingPointFlags keep;
  pulling_ = true;
  for (auto& pull : pulls_)
    pull();
  pulling_ = false;
}

} // namespace quelmar
