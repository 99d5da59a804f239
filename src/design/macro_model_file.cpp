/*
 * Converts a macro model to a flat run of 8-byte values and back. Both directions walk the same
 * order: header values, then for each matrix element two lengths, the numerator block and the
 * denominator block. Nothing in the stream marks a position, so a change to the order or count on
 * one side must be made on the other too. Writing builds the whole image in memory before one
 * save; reading loads the whole file first, then draws values through a checking cursor that
 * throws on the first bad one.
 */
#include "design/macro_model_file.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/number_text.h"

namespace quelmar {

// Needs numsteps and numporte set and not negative, since both are converted to unsigned sizes.
// Coefficients already held are dropped.
void TMacroModelData::SizeSteps() {
  const auto steps = static_cast<std::size_t>(numsteps);
  const auto n = static_cast<std::size_t>(numporte);
  const TCoeffMatrix empty(n, std::vector<TVector>(n));
  for (auto* a : {&AtM, &AitM, &BtM, &BitM, &AtMz, &AitMz, &BtMz, &BitMz})
    a->assign(steps, empty);
}

namespace {

void PutDouble(std::string& out, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int b = 0; b < 8; ++b)
    out.push_back(static_cast<char>((bits >> (8 * b)) & 0xff));
}

// A value of a per-step array, 0 where a cell is shorter (never the case for a built model).
double At(const std::vector<TCoeffMatrix>& a, int k, int i, int j, int p) {
  // Only p is checked against the cell; k, i and j must already be in range.
  const TVector& cell =
      a[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  return static_cast<std::size_t>(p) < cell.size() ? cell[static_cast<std::size_t>(p)] : 0.0;
}

// Step 0 speaks for every step, so the steps of an element are expected to share one length.
std::size_t CellLength(const std::vector<TCoeffMatrix>& a, int i, int j) {
  return a.empty() ? 0 : a[0][static_cast<std::size_t>(i)][static_cast<std::size_t>(j)].size();
}

// The doubles of a file, read in order; every integer is range-checked before it is converted.
class DoubleReader {
public:
  // Keeps references only, so both strings must outlive the reader.
  DoubleReader(const std::string& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  // Counts whole values, so 20 bytes left give 2. The subtraction cannot wrap, because Next moves
  // the position only after finding 8 bytes.
  std::size_t Remaining() const { return (bytes_.size() - pos_) / 8; }

  double Next(const char* what) {
    if (bytes_.size() - pos_ < 8) Fail(std::string("the file ends before ") + what);
    std::uint64_t bits = 0;
    // The cast to unsigned char prevents sign extension, which would set all higher bits for a
    // byte such as F0.
    for (int b = 0; b < 8; ++b)
      bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[pos_ + b])) << (8 * b);
    pos_ += 8;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // Must come before any range test: a NaN compares false with both limits and would slip
    // through Integer.
    if (!std::isfinite(v)) Fail(std::string(what) + " is not a number");
    return v;
  }

  // The integer part of the next value, which must lie in [lo, hi].
  int Integer(const char* what, int lo, int hi) {
    // Truncation precedes the test, so 3.9 counts as 3 and -0.5 is accepted where lo is 0.
    const double v = std::trunc(Next(what));
    if (v < lo || v > hi)
      Fail(std::string(what) + " " + FloatToStr(v) + " is outside " + std::to_string(lo) + " to " +
           std::to_string(hi));
    return static_cast<int>(v);
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw Macro_read_exception("File for macromodel " + name_ + " is damaged: " + why);
  }

private:
  const std::string& bytes_;
  const std::string& name_;
  std::size_t pos_ = 0;
};

// A model larger than this is no model this program wrote.
constexpr std::uint64_t MaxFileBytes = 1ull << 30;

} // namespace

void WriteMacroModelFile(const std::string& fileName, const TMacroModelData& m) {
  std::string out;
  for (double v : {1.0, double(m.varIndex), double(m.numsteps), m.lowbound, m.upbound, double(m.points),
                   m.linear ? 1.0 : 0.0, m.errorThereshold, double(m.numporte), m.Fo})
    PutDouble(out, v);
  for (int i = 0; i < m.numporte; ++i)
    for (int j = 0; j < m.numporte; ++j) {
      const auto La = static_cast<int>(CellLength(m.AtM, i, j));
      const auto Lb = static_cast<int>(CellLength(m.BtM, i, j));
      PutDouble(out, La);
      PutDouble(out, Lb);
      // The coefficient index runs outside the step index. With La 2, Lb 3 and 3 steps, an element
      // takes 2 lengths, 24 numerator and 36 denominator values: 62 values or 496 bytes.
      for (int p = 0; p < La; ++p)
        for (int k = 0; k < m.numsteps; ++k)
          for (const auto* a : {&m.AtM, &m.AitM, &m.AtMz, &m.AitMz})
            PutDouble(out, At(*a, k, i, j, p));
      for (int p = 0; p < Lb; ++p)
        for (int k = 0; k < m.numsteps; ++k)
          for (const auto* a : {&m.BtM, &m.BitM, &m.BtMz, &m.BitMz})
            PutDouble(out, At(*a, k, i, j, p));
    }
  const int code = SaveFileAtomically(fileName, out);
  if (code != 0) throw std::runtime_error("File " + fileName + " error: " + IOErrorMessage(code));
}

TMacroModelData ReadMacroModelFile(const std::string& fileName, int expectedPorts) {
  std::string bytes;
  const int code = ReadFileBytes(fileName, bytes, MaxFileBytes);
  if (code != 0) throw Macro_read_exception("File " + fileName + " error: " + IOErrorMessage(code));
  DoubleReader r(bytes, fileName);
  // With a whole number of values assured, the final Remaining test catches any surplus.
  if (bytes.size() % 8 != 0) r.Fail("its length is not a whole number of values");

  TMacroModelData m;
  if (std::trunc(r.Next("the version")) > 1)
    throw Macro_read_exception(
        "File for macromodel " + fileName +
        " is newer than the current Orlix version, or it is invalid; unable to handle it");
  m.varIndex = r.Integer("the variable index", -1, 1 << 20);
  // Two steps is the least that gives deltaVar a nonzero divisor.
  m.numsteps = r.Integer("the number of simulations", 2, MacroModelMaxSteps);
  m.lowbound = r.Next("the lower bound");
  m.upbound = r.Next("the upper bound");
  if (!(m.upbound > m.lowbound)) r.Fail("the upper bound is not above the lower bound");
  m.points = r.Integer("the number of interpolated points", 5, 10000);
  // Both -1 and 1 read as true.
  m.linear = r.Integer("the interpolation flag", -1, 1) != 0;
  m.errorThereshold = r.Next("the correction threshold");
  m.numporte = r.Integer("the number of ports", 0, 1 << 20);
  if (m.numporte != expectedPorts)
    throw Macro_read_exception("File for macromodel " + fileName +
                               " looks not correct for the current project: unmatched number of ports");
  if (m.numporte < 1) r.Fail("it has no ports");
  m.Fo = r.Next("the normalising frequency");
  if (!(m.Fo > 0)) r.Fail("the normalising frequency is not positive");
  // Each element needs at least its two lengths: check before sizing anything by the port count.
  const auto cells = static_cast<std::size_t>(m.numporte) * static_cast<std::size_t>(m.numporte);
  // Dividing the remainder avoids doubling the cell count; 100 ports need at least 20000 values
  // here.
  if (cells > r.Remaining() / 2) r.Fail("it is shorter than its port count needs");

  m.SizeSteps();
  const auto steps = static_cast<std::size_t>(m.numsteps);
  for (std::size_t i = 0; i < static_cast<std::size_t>(m.numporte); ++i)
    for (std::size_t j = 0; j < static_cast<std::size_t>(m.numporte); ++j) {
      const int La = r.Integer("a numerator length", 1, MacroModelMaxCoefficients);
      const int Lb = r.Integer("a denominator length", 2, MacroModelMaxCoefficients + 1);
      if (Lb != La + 1) r.Fail("a denominator length is not the numerator length plus one");
      // Tested before this element's cells are allocated, so a false length cannot claim memory
      // the file does not back.
      if (4 * steps * static_cast<std::size_t>(La + Lb) > r.Remaining())
        r.Fail("it is shorter than its coefficient lengths need");
      // Cells of all steps are sized first, because the values arrive step by step within each
      // coefficient.
      for (std::size_t k = 0; k < steps; ++k) {
        for (auto* a : {&m.AtM, &m.AitM, &m.AtMz, &m.AitMz})
          (*a)[k][i][j].assign(static_cast<std::size_t>(La), 0.0);
        for (auto* a : {&m.BtM, &m.BitM, &m.BtMz, &m.BitMz})
          (*a)[k][i][j].assign(static_cast<std::size_t>(Lb), 0.0);
      }
      for (std::size_t p = 0; p < static_cast<std::size_t>(La); ++p)
        for (std::size_t k = 0; k < steps; ++k)
          for (auto* a : {&m.AtM, &m.AitM, &m.AtMz, &m.AitMz})
            (*a)[k][i][j][p] = r.Next("a coefficient");
      for (std::size_t p = 0; p < static_cast<std::size_t>(Lb); ++p)
        for (std::size_t k = 0; k < steps; ++k)
          for (auto* a : {&m.BtM, &m.BitM, &m.BtMz, &m.BitMz})
            (*a)[k][i][j][p] = r.Next("a coefficient");
    }
  if (r.Remaining() != 0) r.Fail("it holds more values than its sizes say");
  return m;
}

} // namespace quelmar
