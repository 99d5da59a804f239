// Solution of a netlist by the connection method on waves: every element is its scattering
// matrix referred to 50 ohm per terminal, every node joins exactly two terminals (nodes with
// more become ideal junctions), and with S the block-diagonal element matrix and G the 0/1 join
// matrix, (G - S) a = e gives the waves a that the circuit sends into its ports. Node names
// match without regard to letter case everywhere. Failures come back as an error text.
#pragma once

#include <string>

#include "netdata/circuit_netlist.h"

namespace quelmar {

// Prepares the parsed list once before solving: floating nodes ("Node x is floating", the last
// one named), junction elements "IN1", "IN2", ... appended for nodes of three or more terminals,
// ports moved to the front in their order, "No ports specified!". Returns the junction count.
int PrepareCircuitTopology(TDeviceList& list, std::string& error);

enum class CircuitSolvePath {
  Fast,      // joins the elements' matrices pair by pair, the smallest result first
  Reference, // inverts the whole connection matrix
};

// The circuit's scattering matrix at fGHz (ports x ports, 50 ohm, ports in netlist order); an
// empty matrix with the error text set on failure. The fast path falls back to the reference
// path wherever a join would divide by a vanishing denominator.
OwnedComplexMatrix SolveCircuitAtFrequency(const TDeviceList& list, double fGHz, int& ports,
                                           std::string& error, const TCircuitSources& sources,
                                           CircuitSolvePath path = CircuitSolvePath::Fast);

} // namespace quelmar
