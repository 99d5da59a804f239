// For windows that live as long as the program, or that another owner frees (the data browser's
// documents): a click on the frame's close box hides the frame instead of closing it.
#pragma once

#include <QEvent>
#include <QWidget>

namespace quelmar {

class HideOnClose : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    event->ignore();
    static_cast<QWidget*>(watched)->hide();
    return true;
  }
};

} // namespace quelmar
