// The automation server's argument checks on arbitrary call sequences: the bytes are a program of
// host calls (structure definition, frequencies, simulation, results) with arbitrary integers,
// doubles, lengths and names, as a host on the bus could send them. Whatever arrives, the server
// keeps a structure inside its physical range, and a call it refuses with E_INVALIDARG changes
// nothing. Any crash, sanitizer report, hang or broken rule is a failure.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "automation/orlix_server.h"
#include "platform/dialogs.h"
#include "solver/run_reports.h"

namespace {

using namespace quelmar;

// Small values in one byte, anything in five (integers) or nine (doubles) bytes; the
// tag 0xFE gives a power of ten, so scales and frequencies are near.
class Reader {
public:
  // The reader keeps pointers into the input and copies nothing, so the bytes must outlive it.
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  bool More() const { return p_ < end_; }
  // Past the end every read gives 0, so a call cut short still gets all its arguments and the same
  // input always decodes to the same calls. An Int there is tag 0, that is -16.
  std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  std::int32_t Int() {
    const std::uint8_t tag = Byte();
    // One byte covers -16 to 238: tag 16 is 0 and tag 0 is -16, so small negatives come as cheaply
    // as small counts. Only 0xFF spends four more bytes, lowest first, to reach the full 32-bit
    // range.
    if (tag != 0xFF) return static_cast<std::int32_t>(tag) - 16;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  double Real() {
    const std::uint8_t tag = Byte();
    // The exponent runs from -20 to 19; a second byte of 23, for example, gives 10^3. This tag is
    // taken out before the small values, which therefore stop at 237 here.
    if (tag == 0xFE) return std::pow(10.0, static_cast<int>(Byte() % 40) - 20);
    if (tag != 0xFF) return static_cast<double>(tag) - 16;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    double v = 0;
    // Copying the bits lets any pattern through, NaN, infinities and denormals included.
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::vector<std::int32_t> Ints() {
    // Zero to eight elements. The length is drawn apart from the count the host claims, so the
    // server also meets counts that disagree with the list.
    std::vector<std::int32_t> v(Byte() % 9);
    for (auto& x : v)
      x = Int();
    return v;
  }
  std::vector<double> Reals() {
    std::vector<double> v(Byte() % 9);
    for (auto& x : v)
      x = Real();
    return v;
  }
  std::string Text() {
    // At most 15 characters of any value, embedded zeros included.
    std::string s(Byte() % 16, '\0');
    for (auto& c : s)
      c = static_cast<char>(Byte());
    return s;
  }

private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// A project that keeps what the server gives it and answers every run with a result.
class Project : public TAutomationProject {
public:
  bool ProjectModified() const override { return modified_; }
  void SetProjectModified(bool m) override { modified_ = m; }
  std::vector<double> UserFrequencies() const override { return frequencies_; }
  void SetUserFrequencies(const std::vector<double>& ghz) override { frequencies_ = ghz; }
  // The count follows the structure last installed, not the one the server is still defining.
  int PortCount() const override { return static_cast<int>(installed_.Ports.size()); }
  TDefinedStructure NewProject(const std::string&, const std::string&) override {
    TDefinedStructure s;
    // Layers are numbered from 1, as in the loop of CheckStructure. The new project starts with
    // positive heights, box and grid.
    for (int i = 1; i <= 5; ++i)
      s.Layers[i].H = 1e-3;
    s.BoxDimX = s.BoxDimZ = 0.01;
    s.GridX = s.GridZ = 16;
    return s;
  }
  void Install(const TDefinedStructure& s) override { installed_ = s; }
  bool SaveProject(const std::string&) override { return false; }
  bool OpenProject(const std::string&) override { return false; }
  TSimulationResult Simulate(IMWOStatusDlg&) override { return {false, true}; }
  std::optional<std::vector<std::complex<double>>> YMatrix(int) const override {
    // A square matrix of zeros sized by the installed ports; with no ports it is empty but still
    // present.
    const auto n = static_cast<std::size_t>(PortCount());
    return std::vector<std::complex<double>>(n * n);
  }

private:
  bool modified_ = false;
  std::vector<double> frequencies_;
  TDefinedStructure installed_;
};

class Dialog : public IMWOStatusDlg {
public:
  std::int32_t AddLogText(const std::string&) override { return 0; }
  std::int32_t SetCompositeGaugeText(const std::string&) override { return 0; }
  std::int32_t IncrementCurrentTask() override { return 0; }
  std::int32_t EndCurrentTask() override { return 0; }
};

// A broken rule names itself before the harness stops.
#define Require(rule)                                                                                        \
  do {                                                                                                       \
    if (!(rule)) {                                                                                           \
      std::fprintf(stderr, "broken rule: %s\n", #rule);                                                      \
      std::abort();                                                                                          \
    }                                                                                                        \
  } while (false)

// What a refused call must leave as it was.
struct Snapshot {
  // Lists are recorded by their length only, which keeps a snapshot cheap enough to take before
  // every call.
  explicit Snapshot(const TOrlix& o)
      : nsubs(o.Structure.NSubs), shapes(o.Structure.Shapes.size()), boxX(o.Structure.BoxDimX),
        boxZ(o.Structure.BoxDimZ), gridX(o.Structure.GridX), materials(o.DefMaterials.size()),
        ports(o.PortDefinitions.size()), layers(o.DefLayerCount), docName(o.DocName) {}
  // The defaulted comparison takes in every member, so a newly added one is compared as soon as
  // the constructor fills it. Doubles must match exactly.
  bool operator==(const Snapshot&) const = default;
  int nsubs;
  std::size_t shapes;
  double boxX, boxZ;
  int gridX;
  std::size_t materials, ports;
  int layers;
  std::string docName;
};

void CheckStructure(const TOrlix& o, const Project& project) {
  const TDefinedStructure& s = o.Structure;
  // This comes first because NSubs bounds the walk over Layers below.
  Require(s.NSubs >= 1 && s.NSubs <= MaxLayers);
  for (int i = 1; i <= s.NSubs; ++i)
    Require(std::isfinite(s.Layers[i].H) && s.Layers[i].H >= 0);
  // A NaN fails each of these comparisons, so it breaks the rule without a test of its own.
  for (const TMaterialDefinition& m : o.DefMaterials)
    Require(m.Er > 0 && m.Ur > 0 && m.Tand >= 0 && m.Sigma >= 0 && m.DCResistance >= 0 && m.RFImpedance >= 0);
  // The box, grid, shape and frequency rules are checked only while a definition is open; the
  // layer and material rules above hold at all times.
  if (!o.DefinitionOpen) return;
  Require(s.BoxDimX > 0 && s.BoxDimX <= MaxStructureLength && s.BoxDimZ > 0 &&
          s.BoxDimZ <= MaxStructureLength);
  const auto [cellsX, cellsZ] = project.GridCellLimits();
  Require(s.GridX >= 1 && s.GridX <= cellsX && s.GridZ >= 1 && s.GridZ <= cellsZ);
  for (const TDefinedShape& shape : s.Shapes) {
    // A shape's layer stays below the last one: with five layers, 1 to 4 are accepted.
    Require(shape.DLayer >= 1 && shape.DLayer < s.NSubs);
    // The slack is relative to the box, to absorb rounding from scaling: a 0.01 box allows 1e-11
    // beyond each edge. A point's y is held against the box's Z dimension.
    for (const TRealPoint& p : shape.Points)
      Require(p.x >= -1e-9 * s.BoxDimX && p.x <= s.BoxDimX * (1 + 1e-9) && p.y >= -1e-9 * s.BoxDimZ &&
              p.y <= s.BoxDimZ * (1 + 1e-9));
  }
  // The list is in GHz, hence the factor on the limit in Hz.
  for (const double f : project.UserFrequencies())
    Require(f > 0 && f <= MaxFrequencyHz * 1e-9);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HeadlessDialogs dialogs; // the port errors' boxes, answered and forgotten with the input
  DialogService* previous = SetDialogService(&dialogs);
  {
    // The server is built on the project, so the project is declared first and destroyed last.
    Project project;
    TOrlix server(project);
    Dialog dialog;
    Reader in(data, size);
    // Each pass uses at least the operation byte, so the input's length bounds the loop too; the
    // cap of 64 keeps long inputs quick.
    for (int calls = 0; in.More() && calls < 64; ++calls) {
      const Snapshot before(server);
      std::int32_t out = 0;
      std::vector<std::complex<double>> y;
      HRESULT hr = S_OK;
      const int op = in.Byte() % 16;
      switch (op) {
      case 0:
        hr = server.SetDocName(in.Text());
        break;
      case 1: {
        const std::int32_t count = in.Int();
        hr = server.SetFrequencies(count, in.Reals());
        break;
      }
      case 2:
        hr = server.StructureDefinitionBegin();
        break;
      case 3:
        hr = server.StructureDefinitionEnd();
        break;
      case 4: {
        // Declarators are evaluated left to right, but function arguments in no fixed order. Hence
        // at most one read stands inside any call, and an input replays the same with every
        // compiler.
        const double x = in.Real(), yScale = in.Real(), z = in.Real();
        hr = server.DefineScale(x, yScale, z);
        break;
      }
      case 5: {
        const std::string name = in.Text();
        const std::int32_t fill = in.Int(), passed = in.Int(), type = in.Int(), count = in.Int();
        hr = server.AddMaterial(name, fill, passed, type, count, in.Reals(), out);
        break;
      }
      case 6:
        hr = server.AddMeshingSpec(in.Int(), out);
        break;
      case 7: {
        const std::int32_t passed = in.Int(), n = in.Int();
        hr = server.AddDielectricLayer(passed, n, in.Ints(), out);
        break;
      }
      case 8: {
        const std::int32_t dx = in.Int(), dy = in.Int(), nx = in.Int(), ny = in.Int();
        hr = server.AddEnclosure(dx, dy, nx, ny);
        break;
      }
      case 9: {
        const std::int32_t side = in.Int();
        hr = server.AddBoundary(side, in.Int(), out);
        break;
      }
      case 10:
      case 11: {
        const bool via = op == 11;
        const std::int32_t passed = in.Int(), n = in.Int();
        const std::vector<std::int32_t> props = in.Ints();
        const std::int32_t nPts = in.Int();
        const std::vector<std::int32_t> x = in.Ints(), yc = in.Ints();
        hr = via ? server.AddPlanarVia(passed, n, props, nPts, x, yc, out)
                 : server.AddPlanarShape(passed, n, props, nPts, x, yc, out);
        break;
      }
      case 12:
      case 13: {
        const std::int32_t passed = in.Int(), n = in.Int();
        const std::vector<std::int32_t> props = in.Ints(), x = in.Ints(), yc = in.Ints();
        hr = op == 13 ? server.AddInternalEdgePort(passed, n, props, x, yc, out)
                      : server.AddPlanarExtensionPort(passed, n, props, x, yc, out);
        break;
      }
      case 14: {
        const std::int32_t shape = in.Int();
        hr = server.AddVerticalPort(shape, in.Int(), out);
        break;
      }
      default: {
        // The results of these calls are not put in hr, which stays S_OK, so the snapshot rule is
        // not applied to them.
        server.Simulate(&dialog);
        const std::int32_t index = in.Int(), ports = in.Int();
        if (server.GetYMatrix(index, ports, y) == S_OK)
          Require(y.size() == static_cast<std::size_t>(ports) * static_cast<std::size_t>(ports));
        server.GetAllYMatrix(index, ports, y);
        break;
      }
      }
      // Only E_INVALIDARG promises an unchanged server; a call failing with another code may have
      // changed it.
      if (hr == E_INVALIDARG) Require(Snapshot(server) == before);
      CheckStructure(server, project);
    }
  }
  // The earlier service returns after the server and project are gone, and before dialogs itself
  // is destroyed, so no pointer to it is left behind.
  SetDialogService(previous);
  return 0;
}
