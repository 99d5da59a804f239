// The variable sheet's window over VariablesSheet and the rows of FmVariables: caption
// "Variables/Parameters", a two-column name/expression table (the Down arrow on the last row
// adds one, rows may be renamed and deleted), the button "Load/Update Variables" and the "File"
// menu. Activation and deactivation of its MDI frame run the model's handlers.
#pragma once

#include <QWidget>

class QTableWidget;
class QPushButton;
class QMdiSubWindow;

namespace quelmar {

class ModelBinding;

class VariablesWindow : public QWidget {
public:
  explicit VariablesWindow(QWidget* parent = nullptr);
  ~VariablesWindow() override;
  void Pull();
  // Follows the frame's activation: FormActivate on gaining it, FormDeactivate on losing it.
  void WatchFrame(QMdiSubWindow* frame);
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void TakeRows();
  QTableWidget* ValueListEditor1 = nullptr;
  QPushButton* BUpdate = nullptr;
  ModelBinding* binding_ = nullptr;
  bool pulling_ = false;
  int sheetWidth_ = 0; // both columns and the table's frame
};

} // namespace quelmar
