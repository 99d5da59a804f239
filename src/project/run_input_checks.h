// The values a computation cannot start from, checked before anything is meshed or solved: a
// sweep whose frequencies are not positive numbers of GHz (a file may carry a negative start,
// an infinity or a not-a-number, which its reading keeps) or lie above MaxFrequencyGHz, a stepped
// sweep without points or running downwards, a sweep or list with two frequencies the network
// store takes for one (IsEqualRel: it would keep one result for both), sizes of the box, the
// layers, the shapes and the de-embedding lengths that are negative or not finite, a shape
// reaching beyond the box by more than the wall tolerance, an edge port whose side stands off its
// wall, layer values no frequency can be computed with (LayerValueFault); and the result files a
// run would write that no name or no save could keep. Lengths in metres, frequencies in GHz.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "layout/port.h"

namespace quelmar {

// The reason the present project cannot be computed, as a message for the user; empty when it
// can. `ownFrequencyList`: the run takes its frequencies from UserFrequencyList (the frequency
// list box, the design tools, an automation host) instead of FMinGHz, FMaxGHz and NStep.
std::string RunInputFault(bool ownFrequencyList);

// The edge ports `off` their walls as words, in the project's display unit: "port 2 stands 0.001 mm
// short of its right wall (the right side of shape 1 lies at 9.999 mm along x, the wall at 10 mm)",
// one such clause for each, joined by "; ".
std::string PortsOffTheirWallsWords(const std::vector<TPortOffItsWall>& off);

// What an open says of the edge ports a project was read with off their walls (the editor keeps
// them, KeepEdgePortsReadOffTheirWalls): a warning that names each and its distance; empty when
// there are none.
std::string PortsReadOffTheirWallsText(const std::vector<TPortOffItsWall>& off);

// The reason a run of the project `projectFile` cannot keep its results, as a message for the user:
// a result file it would write (the results file ".dat", the raw results "<out>.Y<ports>p", with
// de-embedding "Deemb<out>.y<ports>p") whose name is longer than its folder allows, named with its
// length. Empty when every name can exist. Hidden names of the run are shortened to fit and never
// stand in the way.
std::string OutputNameFault(const std::string& projectFile, const std::string& out, int ports, bool deembed);

// The files beside the project `projectFile` that its save puts in place after a run, named as the
// run leaves them for it: the raw results "<out>.Y<ports>p"; with de-embedding, for each side L, R,
// T, B whose standard has end ports (standardPorts, StandardEndPortCount) its standard
// "D<side>Y<base>.y<n>p" and, when one side has, the de-embedded results "Deemb<out>.y<ports>p";
// with the current distribution kept ("&Save EM computation"), "<base>.dat"; with `asymptotic`
// (the project keeps the run's asymptotic information: asymptotic on, the information kept, "&Save
// EM computation" checked, a program that keeps it), the asymptotic information "<base>.~mp". An
// earlier run's "<base>.~mp" that a project which does not keep it finds there stands in no run's
// way: its save removes it, or keeps a read-only one and says so.
std::vector<std::string> RunResultFiles(const std::string& projectFile, const std::string& out, int ports,
                                        bool deembed, const std::array<int, 4>& standardPorts, bool currents,
                                        bool asymptotic);

// The reason the save that follows a run of the project `projectFile` could not keep its results,
// as a message for the user naming the file and why; empty when it could. Asked before anything is
// meshed: found by the save, it would throw the whole sweep away. The save writes every file through
// a new file in the folder renamed over the name, so it fails on a folder that is missing or that
// this process may not write in, and at the project's name or one of `resultFiles` on a read-only
// file (IsReadOnlyFile: kept as it is, whoever could replace it) and on a folder, a FIFO, a device or
// a socket. A link at a name is replaced, never followed, and a missing name is made: neither
// stands in the way.
std::string SaveTargetFault(const std::string& projectFile, const std::vector<std::string>& resultFiles);

// Values a run can start from but whose results need a second look, one message-log line each:
// in 3D mode, conductors on neighbouring layers that overlap (a via and what it joins: the via
// may not connect at all, see run_input_checks.cpp), one line for all such layers; a substrate (a
// layer with a thickness that holds no conductor; 2.5D path layers and the sense layer are thin
// by design) thinner than a thousandth of the box's shorter side, most likely typed in another
// unit than the project's length unit.
std::vector<std::string> RunInputWarnings();

} // namespace quelmar
