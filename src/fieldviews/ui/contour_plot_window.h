// The contour plot window over TFmContourPlot: the colour map (drawn at its own size and shown
// stretched), the legend, the set-up panel of selectors (hidden at start), the read-out in the
// status bar and the pop-up menu. Pictures go to PNG or SVG files, the clipboard and the print
// preview; the text export draws on a picture of its own.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "fieldviews/contour_plot.h"
#include "fieldviews/ui/field_window_commands.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace quelmar {

class PacedPull;

// A canvas that paints on the image.
std::unique_ptr<TContourCanvas> MakeImageCanvas(QImage& image);

class ContourPlotWindow : public QWidget {
  Q_OBJECT
public:
  explicit ContourPlotWindow(QWidget* parent = nullptr);
  // A window over a model of a kind derived from the contour plot's.
  ContourPlotWindow(std::shared_ptr<TFmContourPlot> model, QWidget* parent);
  ~ContourPlotWindow() override;

  TFmContourPlot& Model() { return *model_; }
  // Draws the model's run (the warning when the program holds no results).
  void Make3DPlot(TDrawCause cause = TDrawCause::User);
  // The picture as drawn (its own size).
  const QImage& Picture() const { return picture_; }
  QImage Legend() const;
  void SetPictureSize(QSize size) { pictureSize_ = size; }
  // The picture to the clipboard as SVG (with the bitmap).
  void CopyViewAsMetafile();
  // Toggles the stay-on-top style; the selectors return to their first choices.
  void StayOnTopClick();
  void ShowStatus(const std::string& text);
  // ProgressBar1: the animation's frames made so far.
  void ShowProgress(int position, int maximum);
  // While an animation is prepared from this window, "&Animate" reads "&Stop processing".
  void ShowPreparing(bool preparing);

  // "&Animate" hands the window to the animation; without a handler the command is disabled.
  static std::function<void(ContourPlotWindow&)> AnimateHandler;
  // Set while an animation is prepared from a window of this kind: the command then reads
  // "&Stop processing".
  static bool AnimationPreparing;
  void HelpClick() const;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

protected:
  // Paints the model's picture (the contour plot: its colour map).
  virtual void Paint(TFmContourPlot& model, QImage& picture);
  // The legend's bands of the last picture.
  virtual std::vector<TLegendBand> Bands() const;
  // More entries of the pop-up menu.
  virtual void AddMenuItems(QMenu& /*menu*/) {}
  // Whether the picture shows the run's results (else it is drawn without them, and the
  // selectors, the display, the range, the read-out and the animation have nothing to act on).
  virtual bool NeedsResults() const { return true; }
  virtual int HelpContext() const { return 3515; }
  QWidget* Panel() const { return panel_; }
  std::uint32_t Background() const;
  void Pull();
  void Redraw(); // selectors changed: draw again

private:
  void BuildPanel();
  void SaveView(const QImage& picture, const char* title);
  // Where the picture is drawn in Image1: beside the legend while it is shown.
  QRect PictureRect() const;
  void ExportCurrents();
  void Print();

  // Shared with a drawing in progress, which outlives the window when a handler run during
  // the drawing's message processing closes it.
  std::shared_ptr<TFmContourPlot> model_ = std::make_shared<TFmContourPlot>();
  QImage picture_;
  QSize pictureSize_{512, 410};
  QFont legendFont_; // "&Font": the legend's labels (white)
  QPoint grip_;      // where the legend was taken
  PacedPull* pacer_ = nullptr;
  bool pulling_ = false;
  bool drawing_ = false;
  QWidget* image_ = nullptr;
  QLabel* legend_ = nullptr;
  QWidget* panel_ = nullptr;
  QStatusBar* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* animate_ = nullptr;
  QComboBox *port_ = nullptr, *frequency_ = nullptr, *level_ = nullptr, *slice_ = nullptr,
            *component_ = nullptr;
  TFieldSelectors selectors_;
  QRadioButton *short_ = nullptr, *loads_ = nullptr, *overPhase_ = nullptr, *magnitude_ = nullptr;
  QLineEdit *phase_ = nullptr, *steps_ = nullptr, *voltage_ = nullptr, *ymax_ = nullptr, *ymin_ = nullptr;
  QCheckBox *fixedRange_ = nullptr, *allLayers_ = nullptr, *showLegend_ = nullptr, *showValues_ = nullptr;
  QLabel *labMax_ = nullptr, *labMin_ = nullptr;
  QLabel *displayLabel_ = nullptr, *maxLabel_ = nullptr, *minLabel_ = nullptr;
};

} // namespace quelmar
