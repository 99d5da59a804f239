/*
 * Joins a field window's Qt selectors to its model in both directions and carries its picture out
 * to the clipboard or a file. A choice goes from the widget's signal into the model and then to
 * the caller's redraw, while ShowFieldSelectors goes the other way, from model to widgets. The
 * slots listen to activated and idClicked, which setting a widget from code does not raise, so
 * showing the model starts no redraw. ResultsToDisplay is the test a drawing passes before it
 * starts.
 */
#include "fieldviews/ui/field_window_commands.h"

#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>

#include "fieldviews/field_window.h"
#include "frame/ui/dialog_widgets.h"
#include "frame/ui/picture_files.h"
#include "frame/ui/slot_guard.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// An id without a button falls back to the last button added: in a group with ids 0 and 1, id 2
// checks the second. A null or empty group is left alone.
void Check(QButtonGroup* group, int id) {
  if (group == nullptr) return;
  QAbstractButton* button = group->button(id);
  if (button == nullptr && !group->buttons().isEmpty()) button = group->buttons().last();
  if (button != nullptr) button->setChecked(true);
}

// A frequency selector over a solved run: the texts, each with its index in the run as item data.
void FillFrequencyList(QComboBox* combo, const TRunFrequencySelector& frequencies) {
  // The items must be there before their data, since setItemData does nothing for a row that does
  // not exist. The row and its data can differ: with RunIndex {0, 5}, row 1 carries 5, while the
  // model's Index holds the row.
  FillList(combo, frequencies.Items, frequencies.Index);
  for (std::size_t i = 0; i < frequencies.RunIndex.size(); ++i)
    combo->setItemData(static_cast<int>(i), frequencies.RunIndex[i]);
}

} // namespace

void BindFieldSelectors(QWidget* owner, const TFieldSelectors& selectors, TFieldWindowModel& model,
                        std::function<void()> redraw, std::function<void()> levelListed,
                        std::function<void(int)> displayChosen) {
  // The slots run long after this call, so they copy this pointer; it owns nothing, and the model
  // must live as long as the connections.
  TFieldWindowModel* m = &model;
  auto combo = [&](QComboBox* c, int& (*index)(TFieldWindowModel&), bool levelChange) {
    if (c == nullptr) return;
    QObject::connect(c, &QComboBox::activated, owner,
                     Guarded([m, c, index, levelChange, redraw, levelListed](int) {
                       // The row is stored first, so CCLayerChange already finds the new level,
                       // and redraw comes last, when the slices are listed.
                       index(*m) = c->currentIndex();
                       if (levelChange) {
                         m->CCLayerChange();
                         if (levelListed) levelListed();
                       }
                       redraw();
                     }));
  };
  combo(
      selectors.Port, [](TFieldWindowModel& f) -> int& { return f.ComboPortIndex; }, false);
  combo(
      selectors.Frequency, [](TFieldWindowModel& f) -> int& { return f.CFrequency.Index; }, false);
  // The level is the one combo bound with true, because a change of level also changes the slice
  // list.
  combo(
      selectors.Level, [](TFieldWindowModel& f) -> int& { return f.CCLayerIndex; }, true);
  combo(
      selectors.Slice, [](TFieldWindowModel& f) -> int& { return f.CNyLayerIndex; }, false);
  // The row is cast straight to the enum, so the combo's entries must keep the order of the
  // TFieldComponent values.
  if (selectors.Component != nullptr)
    QObject::connect(selectors.Component, &QComboBox::activated, owner, Guarded([m, redraw](int i) {
                       m->CJcomp = static_cast<TFieldComponent>(i);
                       redraw();
                     }));
  if (selectors.Termination != nullptr)
    QObject::connect(selectors.Termination, &QButtonGroup::idClicked, owner, Guarded([m, redraw](int id) {
                       m->GTermination = static_cast<TTermination>(id);
                       redraw();
                     }));
  if (selectors.Display != nullptr)
    QObject::connect(selectors.Display, &QButtonGroup::idClicked, owner,
                     Guarded([m, redraw, displayChosen](int id) {
                       // displayChosen may be empty and is tested, as calling an empty function
                       // throws; redraw is called untested and must be given.
                       m->RadioAnimate = static_cast<TFieldDisplay>(id);
                       if (displayChosen) displayChosen(id);
                       redraw();
                     }));
}

void ShowFieldSelectors(const TFieldSelectors& selectors, const TFieldWindowModel& model) {
  const std::pair<QComboBox*, std::pair<const std::vector<std::string>*, int>> combos[] = {
      {selectors.Port, {&model.ComboPortItems, model.ComboPortIndex}},
      {selectors.Level, {&model.CCLayerItems, model.CCLayerIndex}},
      {selectors.Slice, {&model.CNyLayerItems, model.CNyLayerIndex}}};
  for (const auto& [combo, items] : combos)
    if (combo != nullptr) FillList(combo, *items.first, items.second);
  if (selectors.Frequency != nullptr) FillFrequencyList(selectors.Frequency, model.CFrequency);
  if (selectors.Component != nullptr) selectors.Component->setCurrentIndex(static_cast<int>(model.CJcomp));
  if (selectors.Termination != nullptr) {
    Check(selectors.Termination, static_cast<int>(model.GTermination));
    for (QAbstractButton* b : selectors.Termination->buttons())
      b->setEnabled(model.GTerminationEnabled);
  }
  // Check accepts a null group, so no test is needed here; the termination has one because its
  // buttons are also walked.
  Check(selectors.Display, static_cast<int>(model.RadioAnimate));
}

QByteArray SvgPicture(QSize size, const std::function<void(QPainter&)>& paint) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size);
  // With the view box equal to the size, one painter unit is one unit of the drawing.
  svg.setViewBox(QRect(QPoint(0, 0), size));
  {
    // The inner block ends the painter before bytes is returned, because the generator completes
    // the document only when painting ends.
    QPainter p(&svg);
    paint(p);
  }
  return bytes;
}

void CopyPictureAsSvg(QSize size, const std::function<void(QPainter&)>& paint, const QImage& bitmap) {
  // The clipboard takes ownership of data in setMimeData, so it is not deleted here.
  auto* data = new QMimeData;
  data->setData("image/svg+xml", SvgPicture(size, paint));
  if (!bitmap.isNull()) data->setImageData(bitmap);
  QApplication::clipboard()->setMimeData(data);
}

void SavePictureToFile(QWidget* parent, const QImage& picture, const QString& title) {
  QString selected;
  const QString name =
      AskSaveFileName(parent, title, QString::fromStdString(ExtractFilePath(ProjectFileName)),
                      "PNG picture (*.png);;SVG picture (*.svg)", &selected);
  if (name.isEmpty()) return;
  // Either the suffix or the chosen filter asks for SVG: "view.SVG" is written as SVG even under
  // the PNG filter.
  if (name.endsWith(".svg", Qt::CaseInsensitive) || selected.startsWith("SVG")) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(picture.size());
    svg.setViewBox(QRect(QPoint(0, 0), picture.size()));
    QPainter p(&svg);
    p.drawImage(0, 0, picture);
    // The painter is ended before the bytes are saved, or the document would lack its end; if
    // ending fails, nothing is written.
    if (!p.end() || SaveBytesFile(name, bytes) != 0)
      throw std::runtime_error("Unable to save " + name.toStdString());
    return;
  }
  if (SavePictureFile(name, picture, "PNG") != 0)
    throw std::runtime_error("Unable to save " + name.toStdString());
}

bool ResultsToDisplay(bool runHasResults, TDrawCause cause) {
  // Both counts matter: a window whose own run is empty is refused even while ResultFrequencyCount
  // is above zero.
  if (ResultFrequencyCount > 0 && runHasResults) return true;
  if (cause == TDrawCause::User)
    MessageDlg(NoResultWarning, mtWarning, {mbOK}, 0);
  else
    LogAddOnce(NoResultWarning);
  return false;
}

} // namespace quelmar
