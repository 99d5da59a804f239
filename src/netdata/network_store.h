// The network-data store: every set of network parameters the program holds, as global
// lists created at start-up. The current simulation (frequencies in GHz ascending, raw port
// admittance matrices, the four sides' standard admittances, de-embedded matrices, port
// current vectors) and the external data sources (Touchstone files and post-processor
// results) as one list of sources. The store owns what it holds; every insertion copies the
// caller's matrix or vector. No routine here fails; out-of-range indices are clamped or ignored.
// The lists are plain globals, read directly. The program changes them through the functions
// below (EmptySimulationStore, netdata/stored_results.h, among their callers), by convention only:
// neither the compiler nor a check keeps another write out, and tests fill their fixtures directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "netdata/solved_run.h"
#include "numerics/complex_matrix.h"

namespace quelmar {

using MatrixList = std::vector<OwnedComplexMatrix>;

// Current simulation; entry k of every list belongs to FrequencyList[k].
extern std::vector<double> FrequencyList; // [GHz], ascending
extern MatrixList ListRawMatrices;        // n x n port admittances as solved
// Per side (0 left, 1 right, 2 top, 3 bottom) the standard's admittance matrix; may be
// shorter than FrequencyList while a run is between insertions.
extern std::array<MatrixList, 4> StdYMatrices;
extern MatrixList ListCalibratedMatrices; // filled only by the export; readers empty it first
// Per port i, per frequency index k: the current-coefficient vector of port i's excitation.
extern std::vector<std::vector<OwnedComplexVector>> PortCurrentLists;
extern int CurrentVectorLength;

// The solved run the last run handed over: what the field views draw. Emptied with the
// simulation's lists and current vectors.
void KeepSolvedRun(TSolvedRun run);
const TSolvedRun& StoredSolvedRun();

// One external data source: a Touchstone file or a post-processor's result.
struct TDataSource {
  MatrixList Matrices;             // p x p admittances, file order
  std::vector<double> Frequencies; // [GHz], file order
  int PortCount = 0;               // p
  std::string FileName;            // file name without folder, upper-cased
  std::uint64_t Serial = 0;        // set by AppendDataSet, never given to another source
};
// The external data sources, in the order they were added; changed only through AppendDataSet,
// RemoveDataSet and CreateResultLists.
extern std::vector<TDataSource> ExtDataSources;
// Whether a source has this file name (upper-cased, without folder).
bool DataSourceNamed(const std::string& fileName);
// The sources' file names in list order.
std::vector<std::string> DataSourceNames();
// Whether the source of that Serial is still in the list.
bool DataSourceHeld(std::uint64_t serial);

// Empties every list (start-up state).
void CreateResultLists();

// How many times the current simulation's network data changed since start-up: every write of
// the frequencies, the raw or the standards' matrices (a run's results, a rebuild's, a load's)
// and every emptying (a run that starts afresh, New, Open, start-up) moves it on, and so does
// withholding the de-embedding or giving it back. Equal counts at two moments mean the store held
// the same results at both, so a product made of them (a fit) records the count it was made at.
std::uint64_t SimulationResultsGeneration();

// FindFrequency (solver_settings/solver_state.h) on FrequencyList: true when an entry equals f
// within IsEqualRel (index = the last such entry's position), else index = where f keeps the list
// ascending.
bool FrequencyIndexExists(double f, int& index);

// Inserts f at index into FrequencyList and a copy of the first n x n entries of Y (n = the
// port count of the run that computed Y) at index into ListRawMatrices.
void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n);
// Inserts a copy of the size x size matrix Y at index into StdYMatrices[side]; another side
// value stores nothing. f is not used.
void InsertDeembedMatrix(double f, int index, PComplexMatrix Y, int size, int side);
// Inserts a copy of J (length entries) at freqIndex into the list of port; sets
// CurrentVectorLength. f is not used.
void InsertCurrentVector(double f, int freqIndex, PComplexArray J, int port, int length);
// Releases every current vector (the solved run's too) and leaves portCount empty per-port lists
// and CurrentVectorLength 0.
void ResetCurrentLists(int portCount);
// Empties the simulation's frequency and matrix lists and the solved run (results no longer valid);
// a withheld de-embedding goes with them.
void EmptySimulationLists();
// Empties ListCalibratedMatrices, before an export in memory fills it again.
void ClearCalibratedMatrices();
// Appends a copy of the n x n de-embedded matrix Y to ListCalibratedMatrices (the export's).
void AppendCalibratedMatrix(PComplexMatrix Y, int n);

// Appends one external source at the end of the list, with a Serial of its own.
void AppendDataSet(MatrixList matrices, std::vector<double> frequencies, int portCount, std::string name);
// Removes external source index; an index out of range does nothing.
void RemoveDataSet(int index);

// The current simulation's de-embedding failed the run's checks (its standards, or its de-embedded
// results, do not hold): no view, export or tool takes it until the simulation's lists are emptied
// or a run finds it sound again. The standards stay in the lists. `reason` says what failed (e.g.
// "the reference planes of the left and right sides meet"), for the commands that meet it later.
void WithholdDeembedding(bool withheld, std::string reason = {});
bool DeembeddingWithheld();
// What failed, while withheld (empty otherwise or when not told).
const std::string& DeembeddingWithheldReason();

// [GHz] The frequencies the current simulation was asked for and holds no results of (their
// solve failed, an error kept the sweep from them, or a reload left them out), ascending; noted by
// the run that made the results, emptied with the simulation's lists. An export of the results
// names them, as the run's own files do.
void NoteFrequenciesNotComputed(std::vector<double> fGHz);
const std::vector<double>& FrequenciesNotComputed();

// How far the current simulation's de-embedded results may be off, when the run found them
// uncertain (standards that lose so much that their own errors grow in the division: "off by up
// to about 0.93 in S at 5, 6 GHz: their standards lose up to 25.7 dB"); empty when sound. Noted
// by the run, emptied with the simulation's lists: an export of de-embedded results says it, as
// the run's own file does.
void NoteDeembeddedResultsCaution(std::string caution);
const std::string& DeembeddedResultsCaution();

// True when some side carries ports, every side that carries ports has at least one standard
// matrix, and the de-embedding is not withheld.
bool deembAvailable(const std::array<bool, 4>& SideHasPorts);
// The same for the layout's own per-side port flags.
bool deembAvailable();

} // namespace quelmar
