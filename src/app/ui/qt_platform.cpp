#include "app/ui/qt_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <optional>
#include <utility>

#include "app/startup.h"
#include "app/ui/help_service.h"
#include "frame/floating_point_flags.h"
#include "frame/ui/dialog_owner.h"
#include "platform/events.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
struct ButtonMap {
  TMsgDlgBtn button;
  QMessageBox::StandardButton qt;
  int result;
};
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
};

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
  case mtWarning:
    return QMessageBox::Warning;
  case mtError:
    return QMessageBox::Critical;
  case mtInformation:
    return QMessageBox::Information;
  case mtConfirmation:
    return QMessageBox::Question;
  case mtCustom:
    break;
  }
  return QMessageBox::NoIcon;
}

QtDialogService& Service() {
  static QtDialogService service;
  return service;
}
} // namespace

int QtDialogService::Ask(const DialogRequest& request, bool unattended) {
  if (unattended || QApplication::instance() == nullptr) return AnswerUnattended(request);
  return AskCaptioned(request,
                      request.isShowMessage ? std::string(ApplicationTitle) : MsgDlgTypeCaption(request.type),
                      unattended);
}

int QtDialogService::AskCaptioned(const DialogRequest& request, const std::string& caption, bool unattended) {
  if (unattended || QApplication::instance() == nullptr) return AnswerUnattended(request, caption);
  QMessageBox box(IconOf(request.type), QString::fromStdString(caption), QString::fromStdString(request.text),
                  QMessageBox::NoButton, DialogOwner());
  box.setProperty("helpContext", request.helpContext);
  for (const ButtonMap& b : kButtons)
    if (request.buttons.Has(b.button) && box.button(b.qt) == nullptr) box.addButton(b.qt);
  QPushButton* all = request.buttons.Has(mbAll) ? box.addButton("&All", QMessageBox::YesRole) : nullptr;
  if (request.buttons.Empty()) box.addButton(QMessageBox::Ok);
  QPushButton* help = request.buttons.Has(mbHelp) ? box.addButton(QMessageBox::Help) : nullptr;
  // Help shows the box's topic in front of the box and leaves the question open.
  box.exec();
  while (help != nullptr && box.clickedButton() == help) {
    ShowHelpTopic(request.helpContext, &box);
    box.exec();
  }
  if (all != nullptr && box.clickedButton() == all) return mrAll;
  const auto clicked = box.standardButton(box.clickedButton());
  for (const ButtonMap& b : kButtons)
    if (b.qt == clicked && request.buttons.Has(b.button)) return b.result;
  if (clicked == QMessageBox::Ok) return mrOk;
  return SafeAnswer(request.buttons); // closed without a button
}

void QtDialogService::Beep(BeepKind) {
  if (QApplication::instance() != nullptr) QApplication::beep();
}

void InstallQtPlatform(std::chrono::milliseconds runPumpInterval, PumpClock clock) {
  KeepNumbersInTheCLocale();
  SetDialogService(&Service());
  // A run pumps at every column of a solve and every chunk of a fill, thousands of times a
  // second, and each pump polls the display connection: while a run goes, the events are let in
  // at most once per interval, which the user cannot tell from every time and the run can. Before
  // the first pump there is no interval to wait for: the steady clock counts from the machine's
  // start, which may lie less than an interval back.
  SetProcessMessagesHook([runPumpInterval, clock = std::move(clock),
                          last = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
    const auto now = clock();
    if (SimulationRunning() && last && now - *last < runPumpInterval) return;
    last = now;
    KeepFloatingPointFlags keep; // the windows' arithmetic is not the run's
    QCoreApplication::processEvents();
  });
  SetSettleDisplayHook([] {
    KeepFloatingPointFlags keep;
    QCoreApplication::processEvents();
    QGuiApplication::sync(); // the server has done every request sent so far
  });
}

void UninstallQtPlatform() {
  SetDialogService(nullptr);
  SetProcessMessagesHook({});
  SetSettleDisplayHook({});
}

} // namespace quelmar
