// ngspice in batch mode as the peer of the circuit and SPICE-model tests: a deck drives one port
// of a circuit with 2 V behind 50 ohm while every other port sees 50 ohm, so the incident wave is
// 1 and the port voltages give one column of S (V_i - delta_ij). The binary is looked up on PATH;
// without it the tests skip with a message.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace quelmar {

inline bool NgspiceAvailable() {
  return std::system("command -v ngspice > /dev/null 2>&1") == 0;
}

#define QUELMAR_SKIP_WITHOUT_NGSPICE()                                                                       \
  if (!NgspiceAvailable()) GTEST_SKIP() << "ngspice not found on PATH: the peer check did not run"

// S of the circuit (body: element lines whose port nodes are named p1 .. pn) at each frequency
// [GHz]; S[f][i][j].
inline std::vector<std::vector<std::vector<std::complex<double>>>>
NgspiceS(const std::string& body, int ports, const std::vector<double>& fGHz, const std::string& tag) {
  namespace fs = std::filesystem;
  TempFolder scratch;
  const fs::path dir = scratch.Dir() / tag;
  fs::create_directories(dir);
  std::vector<std::vector<std::vector<std::complex<double>>>> S(
      fGHz.size(),
      std::vector<std::vector<std::complex<double>>>(ports, std::vector<std::complex<double>>(ports)));
  for (int j = 0; j < ports; ++j) {
    const fs::path deck = dir / ("drive" + std::to_string(j + 1) + ".cir");
    const fs::path out = dir / ("drive" + std::to_string(j + 1) + ".txt");
    std::ofstream d(deck);
    d << "quelmar peer check\n" << body << "\n";
    for (int i = 0; i < ports; ++i) {
      const std::string p = "p" + std::to_string(i + 1);
      if (i == j)
        d << "VS" << i + 1 << " s" << i + 1 << " 0 DC 0 AC 2\nRS" << i + 1 << " s" << i + 1 << " " << p
          << " 50\n";
      else
        d << "RT" << i + 1 << " " << p << " 0 50\n";
    }
    d << ".control\nset wr_singlescale\nset numdgt=12\nset appendwrite\n";
    std::string vectors;
    for (int i = 0; i < ports; ++i)
      vectors += " v(p" + std::to_string(i + 1) + ")";
    for (std::size_t k = 0; k < fGHz.size(); ++k) {
      std::ostringstream fv;
      fv.precision(17);
      fv << fGHz[k] * 1e9;
      d << "ac lin 1 " << fv.str() << " " << fv.str() << "\nwrdata " << out.string() << vectors << "\n";
    }
    d << "quit\n.endc\n.end\n";
    d.close();
    const std::string cmd = "ngspice -b '" + deck.string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "ngspice failed on " << deck;
    std::ifstream in(out);
    for (std::size_t k = 0; k < fGHz.size(); ++k) {
      double f = 0;
      in >> f;
      for (int i = 0; i < ports; ++i) {
        double re = 0, im = 0;
        in >> re >> im;
        S[k][i][j] = {re - (i == j ? 1.0 : 0.0), im};
      }
    }
    EXPECT_TRUE(in) << "ngspice gave no complete output for " << deck;
  }
  return S;
}

} // namespace quelmar
