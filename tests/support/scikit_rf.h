// Reading a two-port Touchstone file with scikit-rf, the peer reader the program's files must
// satisfy: the parameter letter and, per frequency [Hz], the 2 x 2 entries. Tests skip when
// Debian's python3-scikit-rf is not installed.
#pragma once

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace quelmar::scikit_rf {

struct ReadBack {
  std::string parameter;
  std::vector<double> freqs;                               // [Hz]
  std::vector<std::vector<std::complex<double>>> matrices; // row by row
};

// A Python program printing what scikit-rf's Touchstone reader finds in a file: the parameter
// letter after "parameter:", then per frequency [Hz] the 2 x 2 entries (real, imaginary). Debian's
// scikit-rf takes only ".sNp" names (the option line says what the numbers are), so the bytes are
// handed to it under such a name.
inline std::string Script(const std::string& file) {
  return "/usr/bin/python3 -c \"import io, warnings; warnings.filterwarnings('ignore')\n"
         "from skrf.io.touchstone import Touchstone\n"
         "f = io.BytesIO(open('" +
         file +
         "', 'rb').read()); f.name = 'export.s2p'\n"
         "t = Touchstone(f)\nprint('parameter:', t.parameter)\nfr, m = t.get_sparameter_arrays()\n"
         "for k in range(len(fr)):\n"
         "  print(repr(fr[k]))\n"
         "  for r in range(2):\n"
         "    for c in range(2): print(repr(m[k][r][c].real), repr(m[k][r][c].imag))\n\" 2>/dev/null";
}

inline bool Read(const std::string& file, ReadBack& out) {
  FILE* pipe = ::popen(Script(file).c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    text.append(buffer, got);
  if (::pclose(pipe) != 0) return false;
  std::istringstream in(text);
  // The import may chatter on standard output first (a missing plotting library).
  std::string word;
  while (in >> word && word != "parameter:") {
  }
  in >> out.parameter;
  double f, re, im;
  while (in >> f) {
    out.freqs.push_back(f);
    std::vector<std::complex<double>> m;
    for (int k = 0; k < 4 && in >> re >> im; ++k)
      m.push_back({re, im});
    out.matrices.push_back(std::move(m));
  }
  return true;
}

inline bool Present() {
  return std::system("/usr/bin/python3 -c 'import skrf' >/dev/null 2>&1") == 0;
}

} // namespace quelmar::scikit_rf
