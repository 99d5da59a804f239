// The canvas current graph window over TCurrentPlot: the pseudo-3D surface in the group "Plot",
// the status bar with the mouse mode, the set-up pages (hidden at start: ports, layer, component,
// frequency, animation with the phase, steps and time fields, graph options with the sample
// counts, the fixed range and the drawing boxes) and the pop-up menu of view, picture and export
// commands.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fieldviews/current_plot.h"
#include "fieldviews/ui/field_window_commands.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace quelmar {

class Graph3DWidget;
class PacedPull;

class CurrentPlotWindow : public QWidget {
  Q_OBJECT
public:
  explicit CurrentPlotWindow(QWidget* parent = nullptr);
  ~CurrentPlotWindow() override;

  TCurrentPlot& Model() { return *model_; }
  // Draws the model's run (the warning when the program holds no results).
  void Make3DPlot(TDrawCause cause = TDrawCause::User);
  QImage Picture();
  // The graph to the clipboard as an SVG drawing (with the bitmap).
  void CopyViewAsMetafile();
  // Toggles the stay-on-top style; the selectors return to their first choices.
  void StayOnTopClick();
  void ShowStatus(const std::string& text);
  // The animation's frame count on "ProgressBar1".
  void ShowProgress(int position, int maximum);
  // While frames are prepared the plot group says so and "&Animate" reads "&Stop processing".
  void ShowPreparing(bool preparing);
  // "Auto &Rotate": the graph turns 5 degrees every 100 ms while it is checked.
  void SetAutoRotate(bool on);

  // "&Animate" hands the window to the animation; without a handler the command is disabled.
  static std::function<void(CurrentPlotWindow&)> AnimateHandler;
  // Set while an animation is prepared from a window of this kind: the command then reads
  // "&Stop processing".
  static bool AnimationPreparing;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void BuildPanel();
  QWidget* BuildAnimationPage(QButtonGroup* display);
  QWidget* BuildOptionsPage();
  void Pull();
  void SetMode(TMouseControl mode, const char* text);
  void Print();
  void Animate();

  std::shared_ptr<TCurrentPlot> model_ = std::make_shared<TCurrentPlot>();
  QGroupBox* plotGroup_ = nullptr;
  Graph3DWidget* plot_ = nullptr;
  QTabWidget* panel_ = nullptr;
  QStatusBar* status_ = nullptr;
  QTimer* rotate_ = nullptr;
  QComboBox *port_ = nullptr, *frequency_ = nullptr, *level_ = nullptr, *slice_ = nullptr,
            *component_ = nullptr;
  TFieldSelectors selectors_;
  QRadioButton *short_ = nullptr, *loads_ = nullptr;
  QRadioButton* display_[3] = {};
  QLineEdit *numx_ = nullptr, *numz_ = nullptr, *time_ = nullptr;
  QLineEdit *steps_ = nullptr, *startFase_ = nullptr;
  QLineEdit *eymax_ = nullptr, *eymin_ = nullptr;
  QLabel *labMax_ = nullptr, *labMin_ = nullptr;
  QCheckBox* setRange_ = nullptr;
  QCheckBox *bw_ = nullptr, *hidden_ = nullptr, *axes_ = nullptr, *keepRatio_ = nullptr, *kaiser_ = nullptr;
  QGroupBox* timeGroup_ = nullptr; // "Time interval", shown with the time display only
  QProgressBar *progress1_ = nullptr, *progress2_ = nullptr;
  QPushButton* animate_ = nullptr;
  std::vector<std::pair<QLineEdit*, std::string*>> texts_; // each field and the model text it shows
  PacedPull* pacer_ = nullptr;
  bool pulling_ = false;
  bool drawing_ = false;
};

} // namespace quelmar
