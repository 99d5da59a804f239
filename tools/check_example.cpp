// check-example <through|stub> <de-embedded Y .y2p>: closed-form checks of a computed example.
// The de-embedded two-port Y (siemens, "# GHZ Y RI R 1") is turned into S at 50 ohm:
//   S = (I - 50 Y)(I + 50 Y)^-1.
// through: a matched lossless 50 ohm line of 6 mm between the planes: |S11| < 0.2 and
//   |S21| > 0.9 at every point; its electrical length gives eps_eff = (phi c / (2 pi f L))^2,
//   which must lie between 1 and the substrate's 10.2.
// stub: the open quarter-wave stub's notch (smallest |S21|, below 0.3) lies within 15 % of 5 GHz.
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using C = std::complex<double>;
struct Point {
  double fGHz;
  C y11, y12, y21, y22;
};

std::vector<Point> Read(const std::string& path) {
  std::ifstream in(path);
  std::vector<Point> pts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == '!') continue;
    std::istringstream s(line);
    double v[9];
    int k = 0;
    while (k < 9 && s >> v[k])
      ++k;
    if (k == 9) pts.push_back({v[0], {v[1], v[2]}, {v[3], v[4]}, {v[5], v[6]}, {v[7], v[8]}});
  }
  return pts;
}

// S from Y at a 50 ohm reference.
void ToS(const Point& p, C& s11, C& s21) {
  const double z0 = 50;
  const C a11 = 1.0 + z0 * p.y11, a12 = z0 * p.y12, a21 = z0 * p.y21, a22 = 1.0 + z0 * p.y22;
  const C det = a11 * a22 - a12 * a21;
  // (I - z0 Y) (I + z0 Y)^-1; (I + z0 Y)^-1 = [a22 -a12; -a21 a11] / det
  const C b11 = 1.0 - z0 * p.y11, b12 = -z0 * p.y12, b21 = -z0 * p.y21, b22 = 1.0 - z0 * p.y22;
  s11 = (b11 * a22 - b12 * a21) / det;
  s21 = (b21 * a22 - b22 * a21) / det;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check-example <through|stub> <file.y2p>\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::vector<Point> pts = Read(argv[2]);
  if (pts.empty()) {
    std::fprintf(stderr, "no two-port data in %s\n", argv[2]);
    return 1;
  }
  bool ok = true;
  double notchF = 0, notchMag = 1e9;
  for (const Point& p : pts) {
    C s11, s21;
    ToS(p, s11, s21);
    std::printf("%8.3f GHz  |S11| %.4f  |S21| %.4f  arg S21 %.2f deg\n", p.fGHz, std::abs(s11), std::abs(s21),
                std::arg(s21) * 180 / M_PI);
    if (kind == "through") {
      // Unwrapped phase of a line shorter than a wavelength: -2 pi f L sqrt(eps_eff) / c.
      double phi = -std::arg(s21);
      if (phi < 0) phi += 2 * M_PI;
      const double epsEff = std::pow(phi * 299792458.0 / (2 * M_PI * p.fGHz * 1e9 * 6e-3), 2);
      const bool good = std::abs(s11) < 0.2 && std::abs(s21) > 0.9 && epsEff > 1 && epsEff < 10.2;
      if (!good) std::printf("   fails (eps_eff %.3f)\n", epsEff);
      ok = ok && good;
    } else if (std::abs(s21) < notchMag) {
      notchMag = std::abs(s21);
      notchF = p.fGHz;
    }
  }
  if (kind == "stub") {
    ok = notchMag < 0.3 && std::abs(notchF - 5.0) < 0.75;
    std::printf("notch %.4f at %.3f GHz\n", notchMag, notchF);
  }
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
