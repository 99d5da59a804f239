// The windows of the two height-field views: the OpenGL current graph (TCurrentPlotGL, "3D
// Plot") and the far-field viewer (TFarFieldPlotGL, "3D Plot"). Each shows its model's height
// field in a viewer with the camera commands of its pop-up menu; the far-field window adds the
// set-up group, the quantity and component choices and the height scale.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include "fieldviews/field_window.h"
#include "fieldviews/ui/field_window_commands.h"
#include "glviews/anim_window.h"
#include "glviews/current_plot_gl_window.h"
#include "glviews/far_field_window.h"
#include "glviews/height_field_scene.h"
#include "glviews/ui/scene_view.h"

namespace quelmar {

// Viewer, status bar, mouse modes and the camera items every height-field window shares.
class THeightFieldWindowBase : public QWidget {
  Q_OBJECT
public:
  explicit THeightFieldWindowBase(QWidget* parent);
  ~THeightFieldWindowBase() override;
  QImage Picture() const { return view_->Picture(); }
  TSceneView& Viewer() { return *view_; }

protected:
  TScene scene_;
  THeightFieldScene parts_;
  TSceneView* view_;
  QStatusBar* status_;
  QMenu* menu_;
  QTimer* timer_;
  int mx_ = 0, my_ = 0;
  enum class TMode { Rotate, Zoom } mode_ = TMode::Rotate;
  QAction* Item(QMenu* menu, const char* caption, std::function<void()> action, QKeySequence key = {});
  void AddCameraItems();
  // The picture commands: "Copy view" (Ctrl+C) the rendered picture to the clipboard, "&Background
  // Color" the viewer's background (preset with the graphs' colour, which it leaves as it is),
  // "Save Vie&w to File", "Print" through the print preview, and the help topic.
  void AddCopyAndBackgroundItems();
  void AddSaveItem();
  void AddPrintItem();
  void AddHelpItem(const char* caption, int topic);
  // "Sta&y On Top" (hidden): the style toggled, then `after`.
  void AddStayOnTopItem(std::function<void()> after = {});
  void Print();
  bool stayOnTop_ = false;
};

// What the current graph's set-up panel chooses: the frame's selectors and display, and the time
// display's fields.
struct TCurrentGraphChoice : TFieldWindowModel, TTimeDisplayFields {};

class TCurrentPlotGLWindow : public THeightFieldWindowBase, public TAnimSender {
  Q_OBJECT
public:
  explicit TCurrentPlotGLWindow(TCurrentPlotGL& model, QWidget* parent = nullptr);
  ~TCurrentPlotGLWindow() override;
  // Samples the field again and rebuilds the height field.
  void Make3DPlot(TDrawCause cause = TDrawCause::User);

  TAnimOrigin Origin() const override { return TAnimOrigin::CurrentPlotGL; }
  int RadioAnimate() const override { return static_cast<int>(Selection.RadioAnimate); }
  std::vector<std::string> FrequencyTexts() const override { return Selection.CFrequency.Items; }
  void SelectFrequency(int index) override { Selection.CFrequency.Index = index; }
  int NumPhaseSteps() const override { return m_.numPhaseSteps; }
  double StartFase() const override { return m_.StartFase; }
  void SetFase(double fase) override { m_.Fase = fase; }
  std::string NumTimePointsText() const override { return Selection.ENumTimePoints; }
  std::string FromTimeText() const override { return Selection.EFromTime; }
  std::string ToTimeText() const override { return Selection.EToTime; }
  void SetCurrentTimeText(const std::string& text) override;
  void SetAnimating(bool on) override { m_.animating = on; }
  void SetRefreshing(bool on) override { m_.Refreshing = on; }
  void SetStatus(const std::string& text) override { status_->showMessage(QString::fromStdString(text)); }
  void SetProgress(int position, int maximum) override;
  void BeginPhaseCache() override;
  void PhaseCacheFilled() override { TCurrentPlotGL::PhaseCacheGLFilled = true; }
  void EndPhaseCache(bool phaseAnimation) override;
  int PictureWidth() const override { return view_->width(); }
  int PictureHeight() const override { return view_->height(); }
  TBitmap32 RenderFrame() override;

  // Set while frames are prepared from any graph of this kind: "&Animate" then stops them.
  static bool AnimationPreparing;

  // The port, termination, frequency, level, slice, component, display and time fields chosen;
  // ApplySelection hands them to the graph's source before every fill.
  TCurrentGraphChoice Selection;
  std::function<void()> ApplySelection;
  // What the model lives in, when its owner may go while a drawing processes messages.
  std::shared_ptr<void> KeepAlive;
  // Shows the selection's items and choices.
  void PullSelectors();
  QWidget* SetupPanel() const { return panel_; }
  void UncheckFixedRange() { setRange_->setChecked(false); }

private:
  TCurrentPlotGL& m_;
  QLabel *labMin_, *labMax_;
  QWidget* panel_;
  QComboBox *port_, *frequency_, *level_, *slice_, *component_;
  TFieldSelectors selectors_;
  QCheckBox* setRange_;
  QLineEdit *eymax_, *eymin_;
  QLineEdit *startFase_, *steps_;
  QWidget* timeGroup_; // shown with the time display only
  QLineEdit* currentTime_;
  QProgressBar* progress1_; // the animation's frames
  QProgressBar* progress2_; // the time display's frequency entries
  bool drawing_ = false;
  void BuildPanel();
  QWidget* BuildAnimationPage(QButtonGroup* display);
  QWidget* BuildOptionsPage();
  QLineEdit *numx_ = nullptr, *numz_ = nullptr; // "Number of Samples"
  QAction* animate_ = nullptr;
  QPushButton* animateButton_ = nullptr;
  // "&Animate" (then "&Stop processing" until the frames are made): phase frames keep the
  // magnitude's range; afterwards the first x-y chart comes to the front for frames over
  // frequency, then the animation window.
  void AnimateClick();
  void ExportMatrix();
};

class TFarFieldWindow : public THeightFieldWindowBase {
  Q_OBJECT
public:
  explicit TFarFieldWindow(TFarFieldPlotGL& model, QWidget* parent = nullptr);
  // Plots the stored evaluation with the marked quantity and component.
  void Make3DPlot();
  // Evaluates the far field and, when that succeeds, plots it.
  void Update();
  // Shows the model's port and frequency items and choices.
  void Pull();

private:
  TFarFieldPlotGL& m_;
  std::vector<TSceneNode*> scaleTexts_;
  QComboBox *port_, *frequency_, *portList_;
  QLineEdit *voltage_, *distance_, *exVoltage_, *phase_;
  QCheckBox* multi_;
  QWidget *portLabel_, *voltageLabel_, *voltageUnit_, *multiGroup_;
  // Reads the set-up fields into the model.
  void Push();
  // Hands the model's last plot to the scene.
  void ShowPlot();
  // Shows the port-settings group instead of the single port and voltage, or back.
  void ShowMultiPort(bool on);
};

} // namespace quelmar
