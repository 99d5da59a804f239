// Message boxes under a caption of the caller's own ("Macromodel Read Error") in place of the
// caption of their type. A dialog service that can show such a caption also derives from
// CaptionedDialogs; one that cannot (the headless recorder) shows the box as MessageDlg would.
// Unattended runs answer as MessageDlg does, their log line headed by the caption.
#pragma once

#include <string>

#include "platform/dialogs.h"

namespace quelmar {

class CaptionedDialogs {
public:
  virtual ~CaptionedDialogs() = default;
  // As DialogService::Ask, the box titled caption.
  virtual int AskCaptioned(const DialogRequest& request, const std::string& caption, bool unattended) = 0;
};

// MessageDlg(text, type, buttons, helpContext) under caption; unattended runs take
// SafeAnswer(buttons).
int MessageDlgCaptioned(const std::string& caption, const std::string& text, TMsgDlgType type,
                        TMsgDlgButtons buttons, int helpContext);
// The same with the caller's unattended answer.
int MessageDlgCaptioned(const std::string& caption, const std::string& text, TMsgDlgType type,
                        TMsgDlgButtons buttons, int helpContext, int unattendedAnswer);

// AnswerUnattended with "<caption>: <text> -> <answer>".
int AnswerUnattended(const DialogRequest& request, const std::string& caption);

} // namespace quelmar
