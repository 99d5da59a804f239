// Netlists of the circuit solver: the text a user writes (one element a line: R L C G with a
// value and an optional unit-prefix word, T ideal lines with length [m], Zo [ohm] and Eeff, P
// ports, X and N subcircuits naming a data source of the network store), its parser, and the
// scattering matrix of one element at one frequency [GHz], referred to 50 ohm at every terminal
// in the order of its stored terminals. Terminals on ground ("0", "GND" in any case) are not
// stored. Failures come back as an error text; nothing here throws but std::bad_alloc.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netdata/network_store.h"

namespace quelmar {

// One element of a netlist.
class TDevice {
public:
  char fKind = 'C';                         // R L C G T P X N, or I for a junction the solver adds
  std::vector<std::string> fConnectionList; // node names as written, ground terminals left out
  double fValue = 0;                        // R [ohm], L [H], C [F], G [S] before the prefix; T length [m]
  double fValue2 = 0;                       // T: characteristic impedance [ohm]
  double fValue3 = 0;                       // T: effective relative permittivity
  char fUnit = ' ';                         // unit-prefix letter (R L C G)
  std::string fName;                        // X N: the data set's name
};

using TDeviceList = std::vector<std::unique_ptr<TDevice>>;

// The external data sources a subcircuit may name.
using TCircuitSources = std::vector<TDataSource>;
const TCircuitSources& StoreSources();

// Names compared without regard to letter case (nodes, data-set file names): ASCII upper case.
std::string UpperAscii(std::string s);

// The factor of a unit-prefix letter (case-sensitive; anything else is 1).
double UnitPrefixFactor(char unit);

// The elements of the lines in order. An error stops the parse: the text names the line counted
// from 0, and the returned list is empty.
TDeviceList ParseNetlist(const std::vector<std::string>& lines, std::string& error);

// The element's scattering matrix at fGHz (size x size, size = stored terminals); on failure the
// error text is set and an empty matrix returned.
OwnedComplexMatrix ComponentMatrix(const TDevice& device, double fGHz, int& size, std::string& error,
                                   const TCircuitSources& sources);

} // namespace quelmar
