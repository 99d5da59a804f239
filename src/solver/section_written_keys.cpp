/*
 * Builds the key list front to back, with the port keys at the end, so its last key depends on the
 * port count: "//PORT_EX_PHASE[2]=" for two ports, "//ZENTRIXNUMFITTINGPTS=" for none.
 */
#include "solver/section_written_keys.h"

#include <algorithm>

#include "solver_settings/layer_stack_value.h"

namespace quelmar {

std::vector<std::string> AlwaysWrittenSectionKeys(int nSubs, std::size_t portCount) {
  std::vector<std::string> keys = {"FMIN=", "FMAX=", "NSTEP=", "NMAX=", "MMAX=", "NSUBS="};
  // A negative count gives no layer keys and a larger one stops at MaxLayers; two layers give 12
  // keys, "eps1=" to "Nfy2=".
  const int layers = std::clamp(nSubs, 0, MaxLayers);
  for (int i = 1; i <= layers; ++i)
    for (const char* name : {"eps", "mu", "sigma", "tand", "h", "Nfy"})
      keys.push_back(name + std::to_string(i) + "=");
  for (const char* key : {"//WAVEGUIDEWIDTH=", "//WAVEGUIDELENGTH=", "//HSTDBOXSIZE=", "//VSTDBOXSIZE=",
                          "//Options=", "//VIEWOPTIONS=", "//CMDENABLECAL1=", "//CMDENABLECAL2=", "//VER=",
                          "//ZENTRIXTOL=", "//ZENTRIXMAXITER=", "//ZENTRIXNUMFITTINGPTS="})
    keys.emplace_back(key);
  for (std::size_t p = 1; p <= portCount; ++p) {
    keys.push_back("//PORT_EX_AMPLITUDE[" + std::to_string(p) + "]=");
    keys.push_back("//PORT_EX_PHASE[" + std::to_string(p) + "]=");
  }
  return keys;
}

} // namespace quelmar
