// Message boxes and beeps: MessageDlg, ShowMessage and Beep with the Delphi names, over an
// installable implementation. The default one is headless: answers come from a queue that
// tests fill, else the question's unattended answer; it records every box and beep in order.
// The desktop program installs a Qt implementation. In unattended runs no box is ever
// shown: each question takes its unattended answer (the caller's, else the safe one), and
// the question and answer go to stderr and to the message log.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace quelmar {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};

// A set of buttons, as Delphi's TMsgDlgButtons.
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn b : buttons)
      bits_ |= Bit(b);
  }
  constexpr bool Has(TMsgDlgBtn b) const { return (bits_ & Bit(b)) != 0; }
  constexpr void Include(TMsgDlgBtn b) { bits_ |= Bit(b); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
  static constexpr std::uint32_t Bit(TMsgDlgBtn b) { return 1u << static_cast<int>(b); }
  std::uint32_t bits_ = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// Modal results (Delphi's values; windows may return others, such as 12).
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

// The sounds the program makes: the plain beep and the system's warning, error, question
// and information sounds.
enum class BeepKind { Plain, Warning, Error, Question, Information };

// The safe answer among the buttons: Cancel, else No, Abort, No to all, OK, Ignore, then
// the first button of the set (mrCancel for an empty set).
int SafeAnswer(TMsgDlgButtons buttons);

// Button and type names as the boxes show them ("Yes", "Warning").
std::string ModalResultName(int result);
std::string MsgDlgTypeCaption(TMsgDlgType type);

struct DialogRequest {
  std::string text;
  TMsgDlgType type = mtInformation;
  TMsgDlgButtons buttons{mbOK};
  int helpContext = 0;
  int unattendedAnswer = mrOk; // what an unattended run answers
  bool isShowMessage = false;  // ShowMessage rather than MessageDlg
};

// What the program uses to show boxes and make sounds.
class DialogService {
public:
  virtual ~DialogService() = default;
  // Shows the box and returns the modal result. With `unattended` set no box may be shown:
  // the implementation returns AnswerUnattended(request).
  virtual int Ask(const DialogRequest& request, bool unattended) = 0;
  virtual void Beep(BeepKind kind) = 0;
};

// Writes "<caption>: <text> -> <answer>" to stderr and to the message log, and returns the
// request's unattended answer.
int AnswerUnattended(const DialogRequest& request);
// A program that mirrors the whole message log on stderr turns the direct stderr line off, so
// that each answer is printed once.
void SetUnattendedAnswersToStderr(bool on);

// Installs an implementation (not owned; nullptr restores the default headless one) and
// returns the previous one.
DialogService* SetDialogService(DialogService* service);
DialogService& ActiveDialogService();

// Unattended runs ("/R", embedding without a window, scripts that set nodialogs).
void SetUnattended(bool unattended);
bool IsUnattended();

// While one lives (a computation runs) no box opens: each request takes its unattended answer
// and goes to the message log, once per text however often the run repeats it. A modal box
// during a run would sit under the progress window and lock its Abort and Pause buttons, and
// a message that every frequency repeats would never let the user reach them. Nests.
class TRunDialogHold {
public:
  TRunDialogHold();
  ~TRunDialogHold();
  TRunDialogHold(const TRunDialogHold&) = delete;
  TRunDialogHold& operator=(const TRunDialogHold&) = delete;
};
bool RunDialogsHeld();
// Within a held run, a question the user's own act raised while they wait at the screen (the
// Abort button stopping a fill halfway) is asked all the same.
class TRunDialogPass {
public:
  TRunDialogPass();
  ~TRunDialogPass();
  TRunDialogPass(const TRunDialogPass&) = delete;
  TRunDialogPass& operator=(const TRunDialogPass&) = delete;
};

// MessageDlg(text, type, buttons, helpContext): the modal result of the button pressed.
// The first form answers unattended runs with SafeAnswer(buttons).
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext,
               int unattendedAnswer);
// An information box with an OK button and the application's title.
void ShowMessage(const std::string& text);
void Beep(BeepKind kind = BeepKind::Plain);

// The headless implementation: queued answers, else unattended ones; records everything.
class HeadlessDialogs : public DialogService {
public:
  struct Record {
    enum Kind { Message, ShowMessageBox, Sound } kind = Message;
    std::string text;
    TMsgDlgType type = mtInformation;
    TMsgDlgButtons buttons;
    int helpContext = 0;
    int result = mrNone;
    bool answeredUnattended = false;
    BeepKind beep = BeepKind::Plain;
  };

  int Ask(const DialogRequest& request, bool unattended) override;
  void Beep(BeepKind kind) override;

  void QueueAnswer(int modalResult) { answers_.push_back(modalResult); }
  const std::vector<Record>& Records() const { return records_; }
  // The texts of the boxes (not the beeps), in order.
  std::vector<std::string> Texts() const;
  int BeepCount() const;
  std::size_t PendingAnswers() const { return answers_.size(); }
  void Clear();

private:
  std::deque<int> answers_;
  std::vector<Record> records_;
};

} // namespace quelmar
