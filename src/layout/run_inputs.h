// What a run of the open project reads, as one number: the structure (every shape's geometry,
// mesh options, material values and expressions, the ports' places), the box, the stack with its
// texts, the solver's settings and band, the de-embedding and calibration settings, the values of
// every variable an expression of these reads, and what the layers above add through the layout
// services (the linked materials' definitions, the analysis settings' and preferences' boxes a run
// takes). Results are current exactly while the project gives the number their run was computed
// with: no list of edits decides it, so a setting changed on any road (a window, the preferences,
// a script, an automation host) is seen, and a setting put back makes them current again.
//
// What a run itself writes back is left out: the values its expressions gave (a layer's value
// that has an expression), the variable "f" and a linked material's variables (functions of the
// definitions summed instead). So is what no run reads: names, colours, the ports' excitations and
// reference impedances (applied when results are shown), the file's format, the editor's grid.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/fnv1a.h"

namespace quelmar {

class TParser;

// The sum the fingerprint is made of. Each part is added with its length, so that two parts can
// never run into each other and read as others.
class TRunInputsSum {
public:
  template <class T>
  requires std::is_trivially_copyable_v<T>
  void Value(const T& v) {
    sum_.AddValue(v);
  }
  void Text(std::string_view text) {
    sum_.AddValue(text.size());
    sum_.Add(text);
  }
  // An expression's text, and at the end the values of the variables it reads.
  void Expression(const std::string& text);
  // A variable whose value a definition added to this sum stands for (a linked material's, which a
  // run rewrites at every frequency): its value is not summed.
  void DefinedByThisSum(const std::string& name);
  // The sum once the variables read are added, each once, in name order, from `parser`.
  std::uint64_t Close(const TParser& parser);

private:
  TFnv1a sum_;
  std::set<std::string> read_;    // upper-cased names read by the expressions
  std::set<std::string> defined_; // upper-cased names defined by the sum itself
};

// The fingerprint of what a run of the open project reads now (the program's expression parser
// for the variables).
std::uint64_t RunInputsFingerprint();
// The part a stored asymptotic tail depends on: the same without the band, whose change leaves
// the tail's matrices as they were.
std::uint64_t TailInputsFingerprint();

} // namespace quelmar
