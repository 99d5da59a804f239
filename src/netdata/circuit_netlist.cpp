#include "netdata/circuit_netlist.h"

#include <cctype>
#include <cmath>

#include "netdata/net_conversions.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "platform/number_text.h"

namespace quelmar {

const TCircuitSources& StoreSources() {
  return ExtDataSources;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

double UnitPrefixFactor(char unit) {
  switch (unit) {
  case 'T':
    return 1e12;
  case 'G':
    return 1e9;
  case 'M':
    return 1e6;
  case 'k':
  case 'K':
    return 1e3;
  case 'm':
    return 1e-3;
  case 'u':
    return 1e-6;
  case 'n':
    return 1e-9;
  case 'p':
    return 1e-12;
  case 'f':
    return 1e-15;
  case 'a':
    return 1e-18;
  default:
    return 1.0;
  }
}

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsGroundWord(const std::string& word) {
  return word == "0" || UpperAscii(word) == "GND";
}

// The working text of one line, consumed from its start.
class WorkingText {
public:
  explicit WorkingText(std::string text) : w_(std::move(text)) {}
  bool Empty() const { return w_.empty(); }
  const std::string& Text() const { return w_; }
  void TrimLeft() {
    std::size_t i = 0;
    while (i < w_.size() && IsBlank(w_[i]))
      ++i;
    w_.erase(0, i);
  }
  // Everything up to and including the first blank goes.
  void CutThroughBlank() {
    std::size_t i = 0;
    while (i < w_.size() && !IsBlank(w_[i]))
      ++i;
    w_.erase(0, i < w_.size() ? i + 1 : i);
  }
  // The next word; the blank that ended it stays, so the text is empty afterwards only when the
  // word was empty.
  std::string TakeWord() {
    TrimLeft();
    std::size_t i = 0;
    while (i < w_.size() && !IsBlank(w_[i]))
      ++i;
    std::string word = w_.substr(0, i);
    w_.erase(0, i);
    return word;
  }

private:
  std::string w_;
};

bool ReadNumber(const std::string& word, double& value) {
  return !word.empty() && Val(word, value) == 0;
}

std::string AtLine(int line) {
  return " at line " + std::to_string(line);
}

class LineParser {
public:
  LineParser(const std::string& line, int number) : w_(line + " "), n_(number) {}

  // False with the error text set when the line is refused; device null for a comment.
  bool Parse(std::unique_ptr<TDevice>& device, std::string& error) {
    w_.TrimLeft();
    if (w_.Empty() || w_.Text()[0] == ';' || w_.Text()[0] == '/' || w_.Text()[0] == '*') return true;
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(w_.Text()[0])));
    if (std::string("CLRGPXNT").find(kind) == std::string::npos)
      return Fail(error, "Unknown component type" + AtLine(n_));
    device = std::make_unique<TDevice>();
    device->fKind = kind;
    w_.CutThroughBlank();
    d_ = device.get();
    switch (kind) {
    case 'T':
      return Line(error);
    case 'P':
      return Port(error);
    case 'X':
    case 'N':
      return Subcircuit(error);
    default:
      return Lumped(error);
    }
  }

private:
  bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
  }
  void AddNode(const std::string& word) {
    if (!IsGroundWord(word)) d_->fConnectionList.push_back(word);
  }
  bool TwoNodes(std::string& error) {
    if (w_.Empty()) return Fail(error, "Missing nodes" + AtLine(n_));
    AddNode(w_.TakeWord());
    if (w_.Empty()) return Fail(error, "Missing nodes" + AtLine(n_));
    AddNode(w_.TakeWord());
    return true;
  }
  // A two-terminal element with both ends on ground would have no terminal to join.
  bool SomeNodeStored(std::string& error) {
    if (d_->fConnectionList.empty()) return Fail(error, "Both nodes on ground" + AtLine(n_));
    return true;
  }

  bool Lumped(std::string& error) {
    if (!TwoNodes(error)) return false;
    if (w_.Empty()) return Fail(error, "Missing Component Value" + AtLine(n_));
    if (!ReadNumber(w_.TakeWord(), d_->fValue)) return Fail(error, "Wrong Component Value" + AtLine(n_));
    const std::string unit = w_.TakeWord();
    if (!unit.empty()) d_->fUnit = unit[0];
    return SomeNodeStored(error);
  }

  bool Line(std::string& error) {
    if (!TwoNodes(error)) return false;
    if (w_.Empty()) return Fail(error, "Missing Length value" + AtLine(n_));
    if (!ReadNumber(w_.TakeWord(), d_->fValue))
      return Fail(error, "Wrong Component Value" + AtLine(n_) + "; no units has to be specified in TLine");
    if (d_->fValue == 0) return Fail(error, "Wrong Value of Length" + AtLine(n_) + ": it cannot be zero");
    if (w_.Empty()) return Fail(error, "Missing Zo value" + AtLine(n_));
    if (!ReadNumber(w_.TakeWord(), d_->fValue2))
      return Fail(error, "Wrong Zo Value" + AtLine(n_) + "; no units has to be specified in TLine");
    if (d_->fValue2 == 0) return Fail(error, "Wrong Value of Zo" + AtLine(n_) + ": it cannot be zero");
    if (w_.Empty()) return Fail(error, "Missing Effective Dielctric value" + AtLine(n_));
    if (!ReadNumber(w_.TakeWord(), d_->fValue3)) return Fail(error, "Wrong Value of EEff" + AtLine(n_));
    if (d_->fValue3 <= 0)
      return Fail(error, "Wrong Value of EEff" + AtLine(n_) + ": it cannot be zero or negative");
    return SomeNodeStored(error);
  }

  bool Port(std::string& error) {
    if (w_.Empty()) return Fail(error, "Missing nodes" + AtLine(n_));
    const std::string node = w_.TakeWord();
    if (node.empty()) return Fail(error, "Missing nodes" + AtLine(n_));
    // A port's wave goes into the node it stands on; on ground there is none to take it.
    if (IsGroundWord(node)) return Fail(error, "Port on ground" + AtLine(n_));
    AddNode(node);
    return true;
  }

  bool Subcircuit(std::string& error) {
    const std::string& w = w_.Text();
    const std::string upper = UpperAscii(w);
    // The keyword is a word of its own: a node word running into it is no keyword.
    std::size_t pos = upper.find("SUBCKT");
    while (pos != std::string::npos && pos > 0 && !IsBlank(w[pos - 1]))
      pos = upper.find("SUBCKT", pos + 1);
    if (pos == std::string::npos) return Fail(error, "Missing SUBCKT symbol" + AtLine(n_));
    WorkingText nodes(w.substr(0, pos));
    WorkingText name(w.substr(pos));
    name.CutThroughBlank();
    name.TrimLeft();
    std::string n = name.Text();
    if (!n.empty()) n.pop_back(); // the blank appended to the line
    if (n.empty()) return Fail(error, "No name specified for subcircuit" + AtLine(n_));
    d_->fName = n;
    for (nodes.TrimLeft(); !nodes.Empty(); nodes.TrimLeft())
      AddNode(nodes.TakeWord());
    if (d_->fConnectionList.empty()) return Fail(error, "No node specified for subcircuit " + n + AtLine(n_));
    return true;
  }

  WorkingText w_;
  int n_;
  TDevice* d_ = nullptr;
};

} // namespace

TDeviceList ParseNetlist(const std::vector<std::string>& lines, std::string& error) {
  error.clear();
  TDeviceList list;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::unique_ptr<TDevice> device;
    if (!LineParser(line, static_cast<int>(i)).Parse(device, error)) return {};
    if (device) list.push_back(std::move(device));
  }
  return list;
}

namespace {

using C = Complesso;

// A two-terminal admittance: y on the diagonal (with a 1e-20 S nudge when both terminals are
// stored), -y off it; one stored terminal gives the one-port y.
void TwoTerminal(OwnedComplexMatrix& Y, int n, C y) {
  if (n == 1) {
    Y[0][0] = y;
    return;
  }
  Y[0][0] = Y[1][1] = {y.Re + 1e-20, y.Im};
  Y[0][1] = Y[1][0] = {-y.Re, -y.Im};
}

// The same with the nudge on the imaginary part, as for the reactive elements.
void TwoTerminalReactive(OwnedComplexMatrix& Y, int n, double b) {
  if (n == 1) {
    Y[0][0] = {0, b};
    return;
  }
  Y[0][0] = Y[1][1] = {0, b + 1e-20};
  Y[0][1] = Y[1][0] = {0, -b};
}

std::string FileNamePart(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return UpperAscii(slash == std::string::npos ? name : name.substr(slash + 1));
}

// The data set's admittance at f: exact at a stored point, else linear between the neighbours.
bool SubcircuitY(const TDevice& d, double f, int n, OwnedComplexMatrix& Y, std::string& error,
                 const TCircuitSources& src) {
  const std::string key = FileNamePart(d.fName);
  std::size_t j = 0;
  while (j < src.size() && src[j].FileName != key)
    ++j;
  if (j >= src.size()) {
    error = "Subcircuit " + d.fName + " not found between currently available data files";
    return false;
  }
  if (src[j].PortCount != n) {
    error = "Subcircuit " + d.fName + ": Unmatched number of ports";
    return false;
  }
  const std::vector<double>& fl = src[j].Frequencies;
  const MatrixList& ml = src[j].Matrices;
  const std::size_t count = std::min(fl.size(), ml.size());
  if (count == 0 || f < fl[0] - 1e-6 || f > fl[count - 1] + 1e-6) {
    error = "Subcircuit " + d.fName + ": Data for required frequency interval not available";
    return false;
  }
  // Interpolation needs the points in ascending order, which a Touchstone file need not keep.
  for (std::size_t i = 1; i < count; ++i)
    if (!(fl[i] > fl[i - 1])) {
      error = "Subcircuit " + d.fName + ": frequencies of the data set do not ascend";
      return false;
    }
  for (std::size_t i = 0; i < ml.size(); ++i)
    if (ml[i].Rows() < n || ml[i].Cols() < n) {
      error = "Subcircuit " + d.fName + ": Unmatched number of ports";
      return false;
    }
  Y.Allocate(n, n);
  for (std::size_t i = 0; i < count; ++i)
    if (IsEqualRel(fl[i], f)) {
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          Y[r][c] = ml[i][r][c];
      return true;
    }
  if (count == 1) { // within the 1e-6 GHz margin of the only point
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c)
        Y[r][c] = ml[0][r][c];
    return true;
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (fl[i] < f - 1e-6) k = i;
  if (k > count - 2) k = count - 2;
  const double t = (f - fl[k]) / (fl[k + 1] - fl[k]);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const C a = ml[k][r][c], b = ml[k + 1][r][c];
      Y[r][c] = {a.Re + (b.Re - a.Re) * t, a.Im + (b.Im - a.Im) * t};
    }
  return true;
}

} // namespace

OwnedComplexMatrix ComponentMatrix(const TDevice& d, double f, int& size, std::string& error,
                                   const TCircuitSources& sources) {
  error.clear();
  const int n = static_cast<int>(d.fConnectionList.size());
  size = n;
  const double omega = f * -MinusTwoPiGiga;        // [rad/s]
  const double beta0 = omega * std::sqrt(Mu0Eps0); // [rad/m]
  const double prefix = UnitPrefixFactor(d.fUnit);
  OwnedComplexMatrix Y;
  auto fail = [&](const std::string& text, int keptSize = 0) {
    error = text;
    size = keptSize;
    return OwnedComplexMatrix();
  };
  if (n < 1 || (n > 2 && std::string("RLCGT").find(d.fKind) != std::string::npos))
    return fail("Component Type " + std::string(1, d.fKind) + " with a wrong number of nodes");
  switch (d.fKind) {
  case 'C': {
    const double b = omega * d.fValue * prefix;
    if (b == 0) return fail("Zero capacitance: not allowed");
    Y.Allocate(n, n);
    TwoTerminalReactive(Y, n, b);
    break;
  }
  case 'L': {
    const double b = omega * d.fValue * prefix;
    if (b == 0) return fail("Zero inductance: not allowed");
    Y.Allocate(n, n);
    TwoTerminalReactive(Y, n, -1.0 / b);
    break;
  }
  case 'R': {
    const double b = d.fValue * prefix;
    if (b == 0) return fail("Zero resistance: not allowed");
    Y.Allocate(n, n);
    TwoTerminal(Y, n, {1.0 / b, 0});
    break;
  }
  case 'G': {
    const double b = d.fValue * prefix;
    if (b == 0) return fail("Zero conductance: not allowed");
    Y.Allocate(n, n);
    TwoTerminal(Y, n, {b, 0});
    break;
  }
  case 'T': {
    // Lossless line: Y11 = -j cot(theta)/Zo, Y12 = j/(Zo sin(theta)), theta = sqrt(Eeff) k0 l.
    // With one end on ground the line is a shorted stub, whose input admittance is Y11.
    const double theta = std::sqrt(d.fValue3) * beta0 * d.fValue;
    const double y11 = -1.0 / (d.fValue2 * std::tan(theta));
    const double y12 = 1.0 / (d.fValue2 * std::sin(theta));
    if (theta == 0 || !std::isfinite(y11) || !std::isfinite(y12))
      return fail("singularity of Y matrix @" + ShortestText(f) + " GHz", n);
    Y.Allocate(n, n);
    Y[0][0] = {0, y11};
    if (n == 2) {
      Y[1][1] = {0, y11};
      Y[0][1] = Y[1][0] = {0, y12};
    }
    break;
  }
  case 'P':
    return OwnedComplexMatrix(1, 1); // a matched 50 ohm port
  case 'I': {
    // Ideal n-way junction of equal references: S_ii = (2 - n)/n, S_ik = 2/n.
    OwnedComplexMatrix S(n, n);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k)
        S[i][k] = {i == k ? (2.0 - n) / n : 2.0 / n, 0};
    return S;
  }
  case 'X':
  case 'N': {
    OwnedComplexMatrix Ys;
    if (!SubcircuitY(d, f, n, Ys, error, sources)) return fail(error);
    if (d.fKind == 'X') {
      Y = std::move(Ys);
    } else {
      // Negated multiport, ports in reverse order.
      Y.Allocate(n, n);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          Y[n - 1 - r][n - 1 - c] = {-Ys[r][c].Re, -Ys[r][c].Im};
    }
    break;
  }
  default:
    return fail("Component Type " + std::string(1, d.fKind) + " not handled by the current version");
  }
  OwnedComplexMatrix S(n, n);
  PComplexMatrix s = S.Get();
  ConvertYToS(s, Y.Get(), n, {50.0, 0.0});
  return S;
}

} // namespace quelmar
