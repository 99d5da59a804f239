/*
 * Turns a multiport admittance data set into one with renumbered, paralleled or differential
 * ports, and saves it as a Touchstone file and a new data source. The form keeps a grid that maps
 * system ports to user numbers; choosing a source refills it with the identity mapping.
 * BCreateClick validates the grid, copies the source matrices, has DifferentialMatrices do the
 * algebra, then writes and registers the result. Equal numbers tie ports together, and a negative
 * number marks the return side of the port with the same positive number.
 */
#include "netdata/differential_ports.h"

#include <algorithm>
#include <cctype>

#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"

namespace quelmar {

TFmDifferentialCreator* FmDifferentialCreator = nullptr;

const std::vector<std::string> TFmDifferentialCreator::Memo1 = {
    "Hint: This form allows you to",
    "1) remap your port numbering",
    "2) define \"push-push\" or even excitations (just use the same index ",
    "for two or more even ports)",
    "3) define \"push-pull\" or differential excitations (use same index but ",
    "sign minus of the \"pull\" port)",
    "At the end a new data file is created and linked to the project"};

namespace {} // namespace

// Reduces each R x R matrix of Y to K x K in three steps: sum the rows and columns of ports
// sharing a number, fold each negative group into its positive partner, then reorder by user
// number. User numbers {1, -1, 2} give three groups and K = 2. The numbering is checked inside the
// loop over the matrices, so an empty Y returns without error, with K = 0 and nothing in out.
TDifferentialOutcome DifferentialMatrices(const MatrixList& Y, int R, const std::vector<int>& user,
                                          MatrixList& out, int& K) {
  out.clear();
  K = 0;
  // Groups in the order of the first row that carries their number.
  std::vector<int> number;
  std::vector<int> groupOf(static_cast<std::size_t>(R));
  for (int i = 0; i < R; ++i) {
    auto it = std::find(number.begin(), number.end(), user[i]);
    // When the number is new, the iterator is at the end and its offset is the index the number is
    // about to get. It has to be read before push_back, which may invalidate it. User numbers {1,
    // 1, 2} give groupOf {0, 0, 1}.
    groupOf[i] = static_cast<int>(it - number.begin());
    if (it == number.end()) number.push_back(user[i]);
  }
  const int G = static_cast<int>(number.size());
  for (const OwnedComplexMatrix& y : Y) {
    // Push-push: ports tied in parallel add their currents.
    OwnedComplexMatrix reduced(G, G);
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < R; ++j) {
        Complesso& e = reduced[groupOf[i]][groupOf[j]];
        e = {e.Re + y[i][j].Re, e.Im + y[i][j].Im};
      }
    std::vector<int> kept(static_cast<std::size_t>(G));
    for (int g = 0; g < G; ++g)
      kept[g] = g;
    // Without a negative number both inversions are skipped, so a singular Y can still be
    // renumbered or paralleled.
    if (std::any_of(number.begin(), number.end(), [](int u) { return u < 0; })) {
      OwnedComplexMatrix Z(G, G);
      std::uint8_t err = 0;
      ComplexMatrixInverse(G, reduced.Get(), Z.Get(), err);
      if (err != 0)
        return {"Error while converting Y matrix for push pull port definition: " + MatrixErrorTexts[err],
                true};
      // Pairs are folded in the impedance domain because there a group can be dropped by leaving
      // out its row and column, which means no further current into it. In Y the same cut would
      // short it to ground.
      for (int e = 0; e < G; ++e) {
        if (number[e] >= 0) continue;
        const auto dIt = std::find(number.begin(), number.end(), -number[e]);
        if (dIt == number.end())
          return {"Port " + std::to_string(number[e]) +
                      " has no positive (push) port in the user's port list; process aborted",
                  false};
        const int d = static_cast<int>(dIt - number.begin());
        // The pair's port: voltage V_D - V_E for the current +I into D and -I into E.
        const Complesso diag = Sub(Sub(Z[d][d], Z[d][e]), Sub(Z[e][d], Z[e][e]));
        // Runs over negative groups as well: a second pair folded later reads the entries between
        // this port and both of its own groups, which must already be differences.
        for (int j = 0; j < G; ++j) {
          if (j == d) continue;
          Z[d][j] = Sub(Z[d][j], Z[e][j]);
          Z[j][d] = Sub(Z[j][d], Z[j][e]);
        }
        Z[d][d] = diag;
      }
      std::erase_if(kept, [&](int g) { return number[g] < 0; });
      const int n = static_cast<int>(kept.size());
      OwnedComplexMatrix Zk(n, n), Yk(n, n);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          Zk[r][c] = Z[kept[r]][kept[c]];
      ComplexMatrixInverse(n, Zk.Get(), Yk.Get(), err);
      if (err != 0)
        return {"Error while converting Z matrix for push pull port definition: " + MatrixErrorTexts[err],
                true};
      // Put back at the group indices, since groupOfUser below holds positions among all G groups.
      // Rows of negative groups are not read again.
      OwnedComplexMatrix back(G, G);
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          back[kept[r]][kept[c]] = Yk[r][c];
      reduced = std::move(back);
    }
    K = static_cast<int>(kept.size());
    // User numbers must cover 1 to K without gaps. Numbers 1, 2, 5 give K = 3; the 5 is left out
    // because it would index past the table, slot 3 stays -1 and port 3 is reported missing.
    std::vector<int> groupOfUser(static_cast<std::size_t>(K) + 1, -1);
    for (int g : kept)
      if (number[g] <= K) groupOfUser[number[g]] = g;
    for (int k = 1; k <= K; ++k)
      if (groupOfUser[k] < 0)
        return {"Incorrect User's numbering; Port " + std::to_string(k) + " missing; process aborted", false};
    OwnedComplexMatrix result(K, K);
    for (int u = 0; u < K; ++u)
      for (int v = 0; v < K; ++v)
        result[u][v] = reduced[groupOfUser[u + 1]][groupOfUser[v + 1]];
    out.push_back(std::move(result));
  }
  return {};
}

// Entry 0 of SourceItems is the running project; entry i above 0 stands for ExtDataSources[i - 1],
// so both lists must keep the same order.
TFmDifferentialCreator::TFmDifferentialCreator() : SourceItems{"Current EM Simulation"} {
  FormCreate();
  FmDataBrowser.DifferentialPorts = this;
}

TFmDifferentialCreator::~TFmDifferentialCreator() {
  // Unregisters only itself: a form created later may have taken over the pointer.
  if (FmDataBrowser.DifferentialPorts == this) FmDataBrowser.DifferentialPorts = nullptr;
}

void TFmDifferentialCreator::FormCreate() {
  GridPorts = {{"System Port Number", "User Port Number"}};
}

void TFmDifferentialCreator::InitializeListOfPorts(int numPorts) {
  // Keeps the header in row 0, so port i sits in row i, where BCreateClick looks for it.
  GridPorts.resize(1);
  for (int i = 1; i <= numPorts; ++i)
    GridPorts.push_back({std::to_string(i), std::to_string(i)});
  Notify();
}

void TFmDifferentialCreator::AppendSource(const std::string& name) {
  SourceItems.push_back(name);
}

void TFmDifferentialCreator::ShowSources() {
  Notify();
}

void TFmDifferentialCreator::SourceRemoved(int k) {
  // Entry 0 cannot be removed. Whatever was removed, the selection goes back to it, which also
  // resets the user numbers in the grid.
  if (k >= 1 && k < static_cast<int>(SourceItems.size())) SourceItems.erase(SourceItems.begin() + k);
  CDataSourceChange(0);
}

void TFmDifferentialCreator::CDataSourceChange(int item) {
  if (item < 0 || item >= static_cast<int>(SourceItems.size())) return;
  CDataSource = item;
  int ports = 0;
  if (item == 0) {
    ports = static_cast<int>(CurrentExportInputs(ExportEnvironment()).Setup.n);
  } else {
    ports = ExtDataSources[static_cast<std::size_t>(item - 1)].PortCount;
  }
  Hint = StatusBar1 = SourceItems[static_cast<std::size_t>(item)];
  CkDeEmbEnabled = DeembedBoxUsable(item);
  InitializeListOfPorts(ports);
}

void TFmDifferentialCreator::BCancelClick() {
  Visible = false;
  Notify();
}

void TFmDifferentialCreator::BCreateClick(const TFileChooser& choose) {
  if (CDataSource < 0) return;
  const TChosenData data = ChosenSourceData(CDataSource, CkDeEmbChecked);
  if (!data.Available) {
    // An external source without data ends here silently unless it is out of date.
    if (data.OutOfDate)
      MessageDlg(ResultsOutOfDateText, mtInformation, {mbOK}, 0);
    else if (CDataSource == 0)
      MessageDlg("No data available; aborted", mtWarning, {mbOK}, 0);
    return;
  }
  const int R = data.Ports;
  std::vector<int> user;
  for (int i = 1; i <= R; ++i) {
    // The source may have more ports now than when the grid was filled; a missing row then counts
    // as an empty cell instead of being read past the end.
    const std::string cell = i < static_cast<int>(GridPorts.size()) ? GridPorts[i][1] : "";
    std::int32_t u = 0;
    if (!TryStrToInt(cell, u)) {
      MessageDlg("Invalid port number \"" + cell + "\"", mtError, {mbOK}, 0);
      return;
    }
    // With R = 4 this admits -4 to 4. Gaps and unmatched negative numbers are left to
    // DifferentialMatrices.
    if (u > R || u < -R) {
      MessageDlg("Invalid port number (greater than )" + std::to_string(R), mtError, {mbOK}, 0);
      return;
    }
    if (u == 0) {
      MessageDlg("Invalid port number \"0\"", mtError, {mbOK}, 0);
      return;
    }
    user.push_back(u);
  }
  // Matrices and frequencies are paired by index, so the shorter list sets the number of points.
  const std::size_t points = std::min(data.Matrices->size(), data.Frequencies->size());
  MatrixList in;
  for (std::size_t i = 0; i < points; ++i)
    in.push_back(OwnedComplexMatrix::CopyOf((*data.Matrices)[i].Get(), R, R));
  std::vector<double> frequencies(data.Frequencies->begin(), data.Frequencies->begin() + points);
  MatrixList out;
  int K = 0;
  const TDifferentialOutcome outcome = DifferentialMatrices(in, R, user, out, K);
  if (!outcome.Error.empty()) {
    // Inversion failures go to the log, numbering mistakes to a dialog, as the user can correct
    // those in the grid.
    if (outcome.LogOnly)
      LogAdd(outcome.Error);
    else
      MessageDlg(outcome.Error, mtError, {mbOK}, 0);
    return;
  }
  if (K <= 0 || out.empty()) return;
  const std::string ext = "y" + std::to_string(K) + "p";
  std::optional<std::string> chosen = choose ? choose("Differential") : std::nullopt;
  if (!chosen) return;
  std::string name = *chosen;
  if (ExtractFileExt(name).empty()) name += "." + ext;
  if (FileExists(name) &&
      MessageDlg("File " + name + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) != mrOk)
    return;
  // The text must be complete before AppendDataSet, which is handed the matrices and frequencies
  // by move.
  PascalTextWriter text;
  for (std::size_t i = 0; i < out.size(); ++i)
    AppendTouchstoneFrequency(text, i == 0, 'y', out[i].Get(), K, frequencies[i]);
  AppendDataSet(std::move(out), std::move(frequencies), K, UpperAscii(ExtractFileName(name)));
  if (text.SaveTo(name) != 0) MessageDlg("Writing of file " + name + " failed", mtError, {mbOK}, 0);
  FmDataBrowser.AddSourceOnList(name);
}

} // namespace quelmar
