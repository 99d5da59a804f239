// The body-force plot window: the contour plot's window over TFmEMPressurePlot, with the
// floating "Assign Magneto-static Field" group (Hx, Hy, Hz, the constants), the switch to the
// assigned field with its plane, and the formula files.
#pragma once

#include "fieldviews/pressure_plot.h"
#include <QPoint>

#include "fieldviews/ui/contour_plot_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quelmar {

class PressurePlotWindow : public ContourPlotWindow {
  Q_OBJECT
public:
  explicit PressurePlotWindow(QWidget* parent = nullptr);
  TFmEMPressurePlot& Model() { return *pressure_; }
  // The formula file chosen in the open dialog (empty: cancelled) into the fields, then the
  // display repainted; a file that does not read is reported and changes nothing.
  void LoadFormulaFile(const QString& name);
  // The fields into the formula file chosen in the save dialog; a failure is reported.
  void SaveFormulaFile(const QString& name);

protected:
  void Paint(TFmContourPlot& model, QImage& picture) override;
  std::vector<TLegendBand> Bands() const override;
  void AddMenuItems(QMenu& menu) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool NeedsResults() const override { return !pressure_->CbDisplayMagnetostatic; }
  int HelpContext() const override { return 3900; }

private:
  PressurePlotWindow(std::shared_ptr<TFmEMPressurePlot> model, QWidget* parent);
  void PushAssignment();                          // widgets -> model
  void PullAssignment();                          // model -> widgets
  std::vector<std::string> ConstantLines() const; // the constants box's lines, empty ones left out
  void ShowComponents(); // the component selector's entries and caption for the display
  std::shared_ptr<TFmEMPressurePlot> pressure_;
  std::vector<TLegendBand> assignedBands_;
  QGroupBox* group_ = nullptr;
  QLineEdit *hx_ = nullptr, *hy_ = nullptr, *hz_ = nullptr, *plane_ = nullptr;
  QPlainTextEdit* constants_ = nullptr;
  QCheckBox* display_ = nullptr;
  QCheckBox* showPanel_ = nullptr; // CbShowMSPanel
  QLabel* labUnit_ = nullptr;      // the length unit of the plane's position
  QLabel* labComponent_ = nullptr; // "Force Component" or "Field Component"
  QWidget* panelH_ = nullptr;      // the plane of the assigned field, on the set-up panel
  QLabel* labCoord_ = nullptr;     // the axis the plane's position is taken on
  QPoint groupGrip_;               // where the assignment group was taken
  bool dragged_ = false;           // the user placed the group
};

} // namespace quelmar
