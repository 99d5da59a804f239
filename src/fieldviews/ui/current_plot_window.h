// The canvas current graph window over TCurrentPlot: the pseudo-3D surface, the status bar with
// the mouse mode, the set-up panel of selectors and sample counts (hidden at start) and the
// pop-up menu of view, picture and export commands.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "fieldviews/current_plot.h"
#include "fieldviews/ui/field_window_commands.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QStatusBar;

namespace quelmar {

class Graph3DWidget;

class CurrentPlotWindow : public QWidget {
  Q_OBJECT
public:
  explicit CurrentPlotWindow(QWidget* parent = nullptr);
  ~CurrentPlotWindow() override;

  TCurrentPlot& Model() { return *model_; }
  // Draws the model's run (the warning when the program holds no results).
  void Make3DPlot();
  QImage Picture();
  // The graph to the clipboard as an SVG drawing (with the bitmap).
  void CopyViewAsMetafile();
  // Toggles the stay-on-top style; the selectors return to their first choices.
  void StayOnTopClick();
  void ShowStatus(const std::string& text);

  // "&Animate" hands the window to the animation; without a handler the command is disabled.
  static std::function<void(CurrentPlotWindow&)> AnimateHandler;
  // Set while an animation is prepared from a window of this kind: the command then reads
  // "&Stop processing".
  static bool AnimationPreparing;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void BuildPanel();
  void Pull();
  void SetMode(TMouseControl mode, const char* text);
  void Print();

  std::shared_ptr<TCurrentPlot> model_ = std::make_shared<TCurrentPlot>();
  Graph3DWidget* plot_ = nullptr;
  QWidget* panel_ = nullptr;
  QStatusBar* status_ = nullptr;
  QComboBox *port_ = nullptr, *frequency_ = nullptr, *level_ = nullptr, *slice_ = nullptr,
            *component_ = nullptr;
  TFieldSelectors selectors_;
  QRadioButton *short_ = nullptr, *loads_ = nullptr;
  QRadioButton* display_[3] = {};
  QLineEdit *numx_ = nullptr, *numz_ = nullptr, *time_ = nullptr;
  bool pulling_ = false;
  bool drawing_ = false;
};

} // namespace quelmar
