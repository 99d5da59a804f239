// Binds the widgets of one window to the window's model, both ways, the pattern every window
// follows. User input goes into the model through the model's own setters and handlers, each run
// through the slot guard; afterwards, and whenever the model announces a change, Pull() writes
// the whole model back into the widgets with their signals blocked. So a handler that restores a
// text or changes another control shows at once, and a control the program sets fires its
// handler only where the model's setter calls it.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QWidget;

namespace quelmar {

struct TEditField;

class ModelBinding : public QObject {
public:
  explicit ModelBinding(QObject* parent = nullptr) : QObject(parent) {}

  // A check box: a toggle (by the user, or by code on the widget) calls set(checked).
  void Check(QAbstractButton* box, std::function<bool()> get, std::function<void(bool)> set);
  // A radio group (button ids are the item indices): a choice calls set(index).
  void Radio(QButtonGroup* group, std::function<int()> get, std::function<void(int)> set);
  // An edit with an exit handler: typing updates the field (and its mark); leaving the field
  // (focus out) runs onExit, which may refuse the text and put another one back.
  // onChange, when given, runs after each keystroke's text reached the field.
  void Edit(QLineEdit* edit, TEditField& field, std::function<void()> onExit = {},
            std::function<void()> onChange = {});
  // The same for a plain text the model keeps without a modification mark.
  void Edit(QLineEdit* edit, std::string& text, std::function<void()> onExit = {},
            std::function<void()> onChange = {});
  // A text the model owns and the widget only shows.
  void Label(QLabel* label, std::function<std::string()> get);
  void Visible(QWidget* widget, std::function<bool()> get);
  // Buttons and menu items run their handler.
  void Click(QAbstractButton* button, std::function<void()> handler);
  void Trigger(QAction* action, std::function<void()> handler);
  // Anything else the window draws from the model.
  void OnPull(std::function<void()> pull) { pulls_.push_back(std::move(pull)); }

  // Writes the model into every bound widget.
  void Pull();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void OnExit(QLineEdit* edit, std::function<void()> onExit);
  // Runs a handler through the guard, then shows what it changed.
  void Handle(const std::function<void()>& handler);

  std::vector<std::function<void()>> pulls_;
  std::vector<std::pair<QObject*, std::function<void()>>> exits_;
  bool pulling_ = false;
};

} // namespace quelmar
