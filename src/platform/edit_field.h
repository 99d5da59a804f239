// The model of an edit control: its text and the modification mark, which the user's typing
// sets and every change of the text by the program clears (exit handlers test the mark to tell
// a user's edit from the program's own value).
#pragma once

#include <string>

namespace quelmar {

struct TEditField {
  std::string Text;
  bool Modified = false;

  // The program puts a text into the field.
  void SetText(std::string text) {
    Text = std::move(text);
    Modified = false;
  }
  // The user typed.
  void UserEdit(std::string text) {
    Text = std::move(text);
    Modified = true;
  }
};

} // namespace quelmar
