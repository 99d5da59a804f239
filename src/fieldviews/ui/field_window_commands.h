// What every field window shares: the binding of its selectors (port, termination, frequency,
// level, slice, component, display) to its model, and the menu's commands: the picture to the
// clipboard as a vector picture, the stay-on-top style and the help topic.
#pragma once

#include <functional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "frame/ui/stay_on_top.h"

class QButtonGroup;
class QComboBox;
class QPainter;
class QWidget;

namespace quelmar {

class TFieldWindowModel;

// The selectors of a window's set-up panel; a window leaves out those it lacks. The button
// groups' ids are the model's indices (termination 0 "Short", 1 "Loads"; display 0 over phase,
// 1 frequency, 2 time).
struct TFieldSelectors {
  QComboBox *Port = nullptr, *Frequency = nullptr, *Level = nullptr, *Slice = nullptr, *Component = nullptr;
  QButtonGroup *Termination = nullptr, *Display = nullptr;
};

// Each choice the user makes is written into the model, then redraw runs (guarded: an error
// shows in a box). A new level first lists its slices, then levelListed runs (for a model that
// announces no changes); a new display mode runs displayChosen before the redraw.
void BindFieldSelectors(QWidget* owner, const TFieldSelectors& selectors, TFieldWindowModel& model,
                        std::function<void()> redraw, std::function<void()> levelListed = {},
                        std::function<void(int)> displayChosen = {});
// Shows the model's items and choices; the termination is enabled as the model says.
void ShowFieldSelectors(const TFieldSelectors& selectors, const TFieldWindowModel& model);

// Who asked for a drawing: the user (a command, a button, a selector), or the program refreshing
// the views it keeps (a run's end, an open, a reset).
enum class TDrawCause { User, Program };

// The drawing's gate of every field window: with no results computed, or none in the window's
// run, false comes back (the picture stays as it was) after the warning NoResultWarning: a box
// for the user's own request, a log line for the program's refresh, which must not stop an open
// or a batch on a view nobody asked to see.
bool ResultsToDisplay(bool runHasResults, TDrawCause cause = TDrawCause::User);

// The picture painted by paint on a canvas of size, as an SVG document.
QByteArray SvgPicture(QSize size, const std::function<void(QPainter&)>& paint);
// To the clipboard as SVG ("image/svg+xml"), with the bitmap for programs that take no SVG.
void CopyPictureAsSvg(QSize size, const std::function<void(QPainter&)>& paint, const QImage& bitmap);
// "Save View to File": the picture as a PNG file, or as an SVG drawing that holds it, under a
// name the user picks (an existing name is confirmed first). Throws when it cannot be written.
void SavePictureToFile(QWidget* parent, const QImage& picture, const QString& title = "Save view");

} // namespace quelmar
