/*
 * Routes message boxes to the active dialog service and settles how they are answered when nobody
 * is there to ask. MessageDlg and ShowMessage fill a DialogRequest and hand it to Dispatch;
 * MessageDlgCaptioned picks the service itself, as it must first see whether that service can show
 * a caption. A box counts as unattended when the SetUnattended flag is on, or when a run hold is
 * in force with no pass open. The request carries its unattended answer from the start, and
 * AnswerUnattended logs and returns it. One process-wide DialogState holds the service, the flags
 * and the counters.
 */
#include "platform/dialogs.h"

#include <cstdio>
#include <set>
#include <utility>

#include "platform/captioned_dialog.h"
#include "platform/message_log.h"

namespace quelmar {

namespace {

struct DialogState {
  HeadlessDialogs headless;
  // Null stands for the headless service, so there is always one to ask.
  DialogService* active = nullptr;
  bool unattended = false;
  bool answersToStderr = true;
  // Counters rather than flags, so that holds and passes can nest.
  int runHolds = 0;
  int runPasses = 0;
  std::set<std::string> heldTexts; // already answered during the present run
};

// Built on first use, so it is ready even for calls made while other static objects are being
// constructed.
DialogState& State() {
  static DialogState state;
  return state;
}

int Dispatch(DialogRequest request) {
  return ActiveDialogService().Ask(request, IsUnattended() || RunDialogsHeld());
}

} // namespace

int SafeAnswer(TMsgDlgButtons buttons) {
  // Declining is safe: nothing is overwritten, deleted or run without a person saying so.
  const std::pair<TMsgDlgBtn, int> order[] = {
      {mbCancel, mrCancel}, {mbNo, mrNo},       {mbAbort, mrAbort}, {mbNoToAll, mrNoToAll},   {mbOK, mrOk},
      {mbIgnore, mrIgnore}, {mbRetry, mrRetry}, {mbAll, mrAll},     {mbYesToAll, mrYesToAll}, {mbYes, mrYes},
  };
  // The first entry of the order that the box offers wins: Yes and No give mrNo, OK and Cancel
  // give mrCancel, OK alone gives mrOk.
  for (auto [button, result] : order)
    if (buttons.Has(button)) return result;
  // Reached when the box offers none of the listed buttons, an empty set included.
  return mrCancel;
}

std::string ModalResultName(int result) {
  switch (result) {
  case mrNone:
    return "None";
  case mrOk:
    return "OK";
  case mrCancel:
    return "Cancel";
  case mrAbort:
    return "Abort";
  case mrRetry:
    return "Retry";
  case mrIgnore:
    return "Ignore";
  case mrYes:
    return "Yes";
  case mrNo:
    return "No";
  case mrAll:
    return "All";
  case mrNoToAll:
    return "No to All";
  case mrYesToAll:
    return "Yes to All";
  default:
    return std::to_string(result);
  }
}

std::string MsgDlgTypeCaption(TMsgDlgType type) {
  switch (type) {
  case mtWarning:
    return "Warning";
  case mtError:
    return "Error";
  case mtInformation:
    return "Information";
  case mtConfirmation:
    return "Confirm";
  case mtCustom:
    break;
  }
  return "Message";
}

int AnswerUnattended(const DialogRequest& request) {
  return AnswerUnattended(request, MsgDlgTypeCaption(request.type));
}

// Repeats are told by the text alone: within a held run, the same text under another caption is
// not logged again, yet still gets its own request's answer. Outside a held run nothing is
// remembered and each call is logged.
int AnswerUnattended(const DialogRequest& request, const std::string& caption) {
  // A run that repeats a message at every frequency lists it once.
  if (RunDialogsHeld() && !State().heldTexts.insert(request.text).second) return request.unattendedAnswer;
  std::string line = caption + ": " + request.text + " -> " + ModalResultName(request.unattendedAnswer);
  if (State().answersToStderr) std::fprintf(stderr, "%s\n", line.c_str());
  LogAdd(line);
  return request.unattendedAnswer;
}

void SetUnattendedAnswersToStderr(bool on) {
  State().answersToStderr = on;
}

// The result is never null: with no service set it is the headless one, and passing it back later
// restores the former state. Only the pointer is kept, so a service must outlive its time as the
// active one.
DialogService* SetDialogService(DialogService* service) {
  DialogService* previous = &ActiveDialogService();
  State().active = service;
  return previous;
}

DialogService& ActiveDialogService() {
  DialogState& s = State();
  return s.active ? *s.active : s.headless;
}

void SetUnattended(bool unattended) {
  State().unattended = unattended;
}

bool IsUnattended() {
  return State().unattended;
}

// Only the outermost hold empties the list of texts; a nested one goes on with what the run has
// already logged.
TRunDialogHold::TRunDialogHold() {
  if (State().runHolds++ == 0) State().heldTexts.clear();
}

TRunDialogHold::~TRunDialogHold() {
  if (--State().runHolds == 0) State().heldTexts.clear();
}

// One open pass lifts the hold, however many holds are nested.
bool RunDialogsHeld() {
  return State().runHolds > 0 && State().runPasses == 0;
}

// While it lives, boxes raised inside a held run reach the service as attended, unless
// SetUnattended is on. The texts already remembered are kept for when the hold applies again.
TRunDialogPass::TRunDialogPass() {
  ++State().runPasses;
}

TRunDialogPass::~TRunDialogPass() {
  --State().runPasses;
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  return MessageDlg(text, type, buttons, helpContext, SafeAnswer(buttons));
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
               int unattendedAnswer) {
  return Dispatch({text, type, buttons, helpContext, unattendedAnswer, false});
}

int MessageDlgCaptioned(const std::string& caption, const std::string& text, TMsgDlgType type,
                        TMsgDlgButtons buttons, int helpContext) {
  return MessageDlgCaptioned(caption, text, type, buttons, helpContext, SafeAnswer(buttons));
}

int MessageDlgCaptioned(const std::string& caption, const std::string& text, TMsgDlgType type,
                        TMsgDlgButtons buttons, int helpContext, int unattendedAnswer) {
  const DialogRequest request{text, type, buttons, helpContext, unattendedAnswer, false};
  const bool unattended = IsUnattended() || RunDialogsHeld();
  DialogService& service = ActiveDialogService();
  // Looks at the service's real type, so a service gains captions by deriving from
  // CaptionedDialogs, with nothing to register.
  if (auto* captioned = dynamic_cast<CaptionedDialogs*>(&service))
    return captioned->AskCaptioned(request, caption, unattended);
  return service.Ask(request, unattended);
}

void ShowMessage(const std::string& text) {
  // The result is dropped; mrOk only serves the log line of an unattended run. The final true
  // marks the box as a ShowMessage for the service.
  Dispatch({text, mtCustom, {mbOK}, 0, mrOk, true});
}

void Beep(BeepKind kind) {
  ActiveDialogService().Beep(kind);
}

// ---- headless

int HeadlessDialogs::Ask(const DialogRequest& request, bool unattended) {
  Record r;
  r.kind = request.isShowMessage ? Record::ShowMessageBox : Record::Message;
  r.text = request.text;
  r.type = request.type;
  r.buttons = request.buttons;
  r.helpContext = request.helpContext;
  // A queued answer stands for the person at the screen; an unattended run has none.
  if (!unattended && !answers_.empty()) {
    r.result = answers_.front();
    answers_.pop_front();
  } else {
    // Also taken in an attended run once the queue is empty: the caller gets the request's
    // unattended answer instead of waiting, and the record is marked so that this can be told from
    // a queued answer.
    r.result = AnswerUnattended(request);
    r.answeredUnattended = true;
  }
  records_.push_back(r);
  return r.result;
}

// Sounds share the list with the boxes, which keeps the order in which both came.
void HeadlessDialogs::Beep(BeepKind kind) {
  Record r;
  r.kind = Record::Sound;
  r.beep = kind;
  records_.push_back(r);
}

std::vector<std::string> HeadlessDialogs::Texts() const {
  std::vector<std::string> texts;
  for (const auto& r : records_)
    if (r.kind != Record::Sound) texts.push_back(r.text);
  return texts;
}

int HeadlessDialogs::BeepCount() const {
  int n = 0;
  for (const auto& r : records_)
    n += r.kind == Record::Sound;
  return n;
}

// Drops unused queued answers as well, so none is left to answer a later box.
void HeadlessDialogs::Clear() {
  answers_.clear();
  records_.clear();
}

} // namespace quelmar
