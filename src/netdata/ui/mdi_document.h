// A document window of the data browser shown as an MDI child: the browser owns the adapter,
// the adapter owns the child's frame (freed with it). Closing the frame only hides it; the
// browser's remove command or reset frees it. Gives the window's caption to the frame and lets
// the window rename its browser node.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <string>

#include "netdata/data_browser.h"

class QMdiSubWindow;

namespace quelmar {

class MainWindow;

class MdiDocument : public TDocumentWindow {
public:
  // main null: the widget stands alone (pictures and tests).
  MdiDocument(MainWindow* main, QWidget* widget);
  ~MdiDocument() override;
  // The MDI frame around the window (null when it stands alone).
  QMdiSubWindow* SubWindow() const { return sub_; }
  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  void ShowDocument() override;
  void SendToBack() override;
  // The title carries the out-of-date mark while the results are older than the layout.
  void SetResultsOutOfDate(bool outOfDate) override;
  // The browser node of this document gets the text.
  void SetNodeText(const std::string& text);
  QWidget* Widget() const { return widget_; }

protected:
  // The model's caption changed (Open, Save As): the frame follows.
  virtual void CaptionChanged(const std::string& /*caption*/) {}
  QPointer<QWidget> widget_;
  QPointer<QMdiSubWindow> sub_;
  bool outOfDate_ = false;
};

} // namespace quelmar
