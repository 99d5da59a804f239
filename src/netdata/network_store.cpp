/*
 * Keeps simulation results and loaded data sets in program-wide lists. A solver looks up a
 * position with FrequencyIndexExists and passes it to the insert routines, which keep matrices in
 * step with FrequencyList. A generation counter tells readers that results have changed, while
 * data sets carry serial numbers that outlast a shift of position. De-embedded results can be
 * withheld without deleting their matrices.
 */
#include "netdata/network_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// Kept in ascending order; entry i belongs to entry i of ListRawMatrices.
std::vector<double> FrequencyList;
MatrixList ListRawMatrices;
// One list for each of the four box sides, indexed 0 to 3.
std::array<MatrixList, 4> StdYMatrices;
MatrixList ListCalibratedMatrices;
// Indexed by port first, then by frequency position.
std::vector<std::vector<OwnedComplexVector>> PortCurrentLists;
int CurrentVectorLength = 0;

std::vector<TDataSource> ExtDataSources;

namespace {

TSolvedRun keptRun;
bool deembeddingWithheld = false;
std::string withheldReason;
std::string deembeddedCaution;
std::vector<double> notComputed;
// Goes up when raw or standard matrices are inserted, when the lists are emptied and when
// withholding changes. A reader can compare it with a remembered value.
std::uint64_t resultsGeneration = 0;
// Raised before use, so the first data set gets 1 and 0 never names one. CreateResultLists does
// not reset it, so an old serial cannot match a newer data set.
std::uint64_t lastDataSetSerial = 0;

// An index outside the list is moved to the nearest end: in a list of 3, index 7 appends and -1
// inserts at the front.
template <class List> typename List::iterator PositionIn(List& list, int index) {
  const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
  return list.begin() + clamped;
}

} // namespace

// The full reset, which drops the loaded data sets too. EmptySimulationLists keeps those and the
// port current lists.
void CreateResultLists() {
  ++resultsGeneration;
  FrequencyList.clear();
  ListRawMatrices.clear();
  for (auto& l : StdYMatrices)
    l.clear();
  ListCalibratedMatrices.clear();
  PortCurrentLists.clear();
  CurrentVectorLength = 0;
  ExtDataSources.clear();
  keptRun = TSolvedRun();
  deembeddingWithheld = false;
  withheldReason.clear();
  notComputed.clear();
  deembeddedCaution.clear();
}

std::uint64_t SimulationResultsGeneration() {
  return resultsGeneration;
}

void KeepSolvedRun(TSolvedRun run) {
  keptRun = std::move(run);
}

const TSolvedRun& StoredSolvedRun() {
  return keptRun;
}

bool FrequencyIndexExists(double f, int& index) {
  // The ascending list every insertion keeps, looked up by the one rule for frequencies.
  return FindFrequency(FrequencyList, f, index);
}

// The position is not checked against f, so the caller must pass the one FrequencyIndexExists gave
// or the ascending order is lost. With 1 and 3 stored, 2 belongs at index 1.
void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) {
  // Both lists take the same clamped position so they stay parallel.
  ++resultsGeneration;
  const int at = std::clamp(index, 0, static_cast<int>(FrequencyList.size()));
  FrequencyList.insert(FrequencyList.begin() + at, f);
  ListRawMatrices.insert(PositionIn(ListRawMatrices, at), OwnedComplexMatrix::CopyOf(Y, n, n));
}

void InsertDeembedMatrix(double /*f*/, int index, PComplexMatrix Y, int size, int side) {
  // An unknown side is ignored before the generation is raised, since nothing changes.
  if (side < 0 || side > 3) return;
  ++resultsGeneration;
  auto& list = StdYMatrices[static_cast<std::size_t>(side)];
  list.insert(PositionIn(list, index), OwnedComplexMatrix::CopyOf(Y, size, size));
}

void InsertCurrentVector(double /*f*/, int freqIndex, PComplexArray J, int port, int length) {
  if (port < 0) return;
  // A port beyond the lists gets its own list rather than losing the vector.
  if (port >= static_cast<int>(PortCurrentLists.size()))
    PortCurrentLists.resize(static_cast<std::size_t>(port) + 1);
  auto& list = PortCurrentLists[static_cast<std::size_t>(port)];
  list.insert(PositionIn(list, freqIndex), OwnedComplexVector::CopyOf(J, length));
  // One length serves all ports, taken from the latest vector inserted.
  CurrentVectorLength = length;
}

// Gives each port an empty list and also drops the kept run. A negative count is treated as 0.
void ResetCurrentLists(int portCount) {
  PortCurrentLists.clear();
  PortCurrentLists.resize(static_cast<std::size_t>(std::max(portCount, 0)));
  CurrentVectorLength = 0;
  keptRun = TSolvedRun();
}

void EmptySimulationLists() {
  ++resultsGeneration;
  FrequencyList.clear();
  ListRawMatrices.clear();
  ListCalibratedMatrices.clear();
  for (auto& l : StdYMatrices)
    l.clear();
  keptRun = TSolvedRun();
  deembeddingWithheld = false;
  withheldReason.clear();
  notComputed.clear();
  deembeddedCaution.clear();
}

void WithholdDeembedding(bool withheld, std::string reason) {
  // The de-embedded results a reader takes come and go with the flag.
  if (withheld != deembeddingWithheld) ++resultsGeneration;
  deembeddingWithheld = withheld;
  withheldReason = withheld ? std::move(reason) : std::string();
}

void NoteFrequenciesNotComputed(std::vector<double> fGHz) {
  // Sorted here, so the caller may pass the frequencies in any order.
  std::sort(fGHz.begin(), fGHz.end());
  notComputed = std::move(fGHz);
}

const std::vector<double>& FrequenciesNotComputed() {
  return notComputed;
}

void NoteDeembeddedResultsCaution(std::string caution) {
  deembeddedCaution = std::move(caution);
}

const std::string& DeembeddedResultsCaution() {
  return deembeddedCaution;
}

const std::string& DeembeddingWithheldReason() {
  return withheldReason;
}

bool DeembeddingWithheld() {
  return deembeddingWithheld;
}

void ClearCalibratedMatrices() {
  ListCalibratedMatrices.clear();
}

void AppendCalibratedMatrix(PComplexMatrix Y, int n) {
  ListCalibratedMatrices.push_back(OwnedComplexMatrix::CopyOf(Y, n, n));
}

// The new data set goes to the end, so its position is the size minus one until an earlier one is
// removed.
void AppendDataSet(MatrixList matrices, std::vector<double> frequencies, int portCount, std::string name) {
  ExtDataSources.push_back(
      {std::move(matrices), std::move(frequencies), portCount, std::move(name), ++lastDataSetSerial});
}

// Later data sets move down by one: after removing 1, the former 3 is at 2. Anyone holding
// positions must adjust them, while serials stay the same.
void RemoveDataSet(int index) {
  if (index < 0 || index >= static_cast<int>(ExtDataSources.size())) return;
  ExtDataSources.erase(ExtDataSources.begin() + index);
}

bool DataSourceNamed(const std::string& fileName) {
  for (const TDataSource& d : ExtDataSources)
    if (d.FileName == fileName) return true;
  return false;
}

std::vector<std::string> DataSourceNames() {
  std::vector<std::string> names;
  names.reserve(ExtDataSources.size());
  for (const TDataSource& d : ExtDataSources)
    names.push_back(d.FileName);
  return names;
}

bool DataSourceHeld(std::uint64_t serial) {
  return serial != 0 && std::any_of(ExtDataSources.begin(), ExtDataSources.end(),
                                    [serial](const TDataSource& d) { return d.Serial == serial; });
}

// Each side with ports needs at least one standard matrix; sides without ports are skipped. With
// ports on sides 0 and 2, an empty list for side 1 does not matter. No ports at all gives false.
bool deembAvailable(const std::array<bool, 4>& SideHasPorts) {
  if (deembeddingWithheld) return false;
  bool anySide = false;
  for (std::size_t s = 0; s < 4; ++s) {
    if (!SideHasPorts[s]) continue;
    anySide = true;
    if (StdYMatrices[s].empty()) return false;
  }
  return anySide;
}

bool deembAvailable() {
  return deembAvailable(SideHasPorts);
}

} // namespace quelmar
