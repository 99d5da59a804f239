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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

namespace quelmar {

class TParser;

// The sum the fingerprint is made of: 64-bit words mixed in one at a time (FNV-1a over words, a
// value's bytes padded with zeros to whole words), fast enough to be asked at every redraw of a
// large structure, and only ever compared with another sum of this program's. Each text is added
// with its length, so that two parts can never run into each other and read as others.
class TRunInputsSum {
public:
  template <class T>
  requires std::is_trivially_copyable_v<T>
  void Value(const T& v) { Bytes(&v, sizeof(T)); }
  void Text(std::string_view text) {
    Word(text.size());
    Bytes(text.data(), text.size());
  }
  // An expression's text, and at the end the values of the variables it reads.
  void Expression(const std::string& text);
  // A variable whose value a definition added to this sum stands for (a linked material's, which a
  // run rewrites at every frequency): its value is not summed.
  void DefinedByThisSum(const std::string& name);
  // The sum once the variables read are added, each once, in name order, from `parser`.
  std::uint64_t Close(const TParser& parser);
  // The names DefinedByThisSum gave (upper-cased).
  const std::set<std::string>& Defined() const { return defined_; }

private:
  void Word(std::uint64_t w) {
    sum_ ^= w;
    sum_ *= 1099511628211ull;
  }
  void Bytes(const void* data, std::size_t size);

  std::uint64_t sum_ = 14695981039346656037ull;
  std::set<std::string> read_;                  // upper-cased names read by the expressions
  std::set<std::string> defined_;               // upper-cased names defined by the sum itself
  std::set<std::string, std::less<>> compiled_; // expression texts whose variables are in read_
};

// The fingerprint of what a run of the open project reads now (the program's expression parser
// for the variables).
std::uint64_t RunInputsFingerprint();
// The variables a run sets itself at every frequency: "F" and each linked material's two
// (upper-cased). A layer value that reads one follows the frequency.
std::set<std::string> VariablesSetPerFrequency();
// The part a stored asymptotic tail depends on: the same without the band, whose change leaves
// the tail's matrices as they were.
std::uint64_t TailInputsFingerprint();

} // namespace quelmar
