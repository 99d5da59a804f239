// A project text with one passage replaced, for tests that edit a saved file by hand: a passage
// that is not there fails the test where it is asked for, instead of leaving the text as it was.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quelmar {

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

} // namespace quelmar
