/*
 * Drives a paged wizard that collects an odd and an even data source, checks that they can be
 * paired and writes the combined admittance matrix of twice the ports. The data browser holds a
 * pointer to the wizard and reports clicked sources through SourcePicked, which stores one only
 * while a page asks for it. BNextClick is the state machine: step names what the next click does,
 * and the index fields carry the choices from the pages to the check and to BCreateClick. The
 * sources are looked up by index in ExtDataSources at each use, so an index is range-checked
 * before it serves as a subscript.
 */
#include "netdata/symmetry_handler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"

namespace quelmar {

TFmSymmetryHandler* FmSymmetryHandler = nullptr;

namespace {

// Indexed by the numbers LoadPage gets; BNextClick appends the chosen names to the last text.
const std::array<std::string, 4> kPages = {
    "Symmetry Wizard\n\n"
    "Welcome to the wizard for post-processing of symmetric structures.\n\n"
    "A structure that is symmetric about a plane can be computed as its half, twice: once with "
    "an electric wall (PEC) on the symmetry plane, the odd excitation, and once with a magnetic "
    "wall (PMC), the even excitation. This wizard combines the two results into the network "
    "parameters of the whole structure, with twice the ports of the half.\n\n"
    "Before you go on, load both results (Touchstone files) into the project as data sources "
    "(Data Browser, \"Ext. Data Files\").",
    "Step 1: the odd excitation\n\n"
    "Click, in the Data Browser's \"Ext. Data Files\" folder, the data source of the half "
    "structure computed with the electric wall (PEC) on the symmetry plane, then press Next.",
    "Step 2: the even excitation\n\n"
    "Click, in the Data Browser's \"Ext. Data Files\" folder, the data source of the half "
    "structure computed with the magnetic wall (PMC) on the symmetry plane, then press Next.",
    "Ready\n\n"
    "The two data sources fit together. Press Create (or Next) and choose the file for the "
    "admittance matrix of the whole structure; its ports 1..N are those of the half, ports "
    "N+1..2N their mirror images.",
};

} // namespace

int WriteSymmetricTouchstone(const std::string& fileName, const MatrixList& even, const MatrixList& odd,
                             const std::vector<double>& frequencies, int N) {
  PascalTextWriter out;
  // R 1 makes the normalised Y values of the format equal to plain siemens, so the elements are
  // written unscaled.
  out.Writeln("# GHZ Y RI R 1");
  out.Writeln("!Symmetric Structure Analyzed by considering Odd/Even excitations; file automatically Created "
              "by  Orlix 12.1.4");
  const int M = 2 * N;
  // Stops at the shortest list, so no index runs past any of the three.
  const std::size_t points = std::min({even.size(), odd.size(), frequencies.size()});
  for (std::size_t i = 0; i < points; ++i) {
    // Element (r, c) of the whole: the sum of the half's even and odd parts on the diagonal
    // blocks, their difference on the others, halved.
    auto element = [&](int r, int c) {
      const Complesso e = even[i][r % N][c % N], o = odd[i][r % N][c % N];
      // Same half for row and column gives the sum, different halves the difference. With N = 2,
      // element (0, 3) reads entry (0, 1) of both sources with s = -1: even 3 and odd 1 give 1,
      // while element (0, 1) gives 2.
      const double s = (r < N) == (c < N) ? 1.0 : -1.0;
      return Complesso{(e.Re + s * o.Re) / 2, (e.Im + s * o.Im) / 2};
    };
    std::string line = RealText23(frequencies[i]) + " ";
    if (M == 2) {
      // Two-port data goes on one line in the format's own order 11, 21, 12, 22; larger matrices
      // go row by row.
      const std::array<Complesso, 4> v = {element(0, 0), element(1, 0), element(0, 1), element(1, 1)};
      for (std::size_t k = 0; k < v.size(); ++k)
        line += RealText23(v[k].Re) + " " + RealText23(v[k].Im) + (k + 1 < v.size() ? " " : "");
      out.Writeln(line);
      continue;
    }
    int onLine = 0;
    for (int r = 0; r < M; ++r) {
      for (int c = 0; c < M; ++c) {
        const Complesso v = element(r, c);
        const bool last = r == M - 1 && c == M - 1;
        line += RealText23(v.Re) + " " + RealText23(v.Im) + (last ? "" : " ");
        if (last) break;
        // At most four pairs go on a line, and each matrix row starts a new one: with M = 6 a row
        // is split into 4 and 2 pairs.
        if (++onLine == 4) {
          out.Writeln(line);
          line = "       ";
          onLine = 0;
        }
      }
      // A row whose length is a multiple of four was already flushed above; testing onLine avoids
      // a blank line. The last row is left to the Writeln after the loops.
      if (r < M - 1 && onLine > 0) {
        out.Writeln(line);
        line = "       ";
        onLine = 0;
      }
    }
    out.Writeln(line);
  }
  return out.SaveTo(fileName);
}

const std::string& TFmSymmetryHandler::Page(int page) {
  return kPages[static_cast<std::size_t>(std::clamp(page, 0, 3))];
}

TFmSymmetryHandler::TFmSymmetryHandler() {
  FormCreate();
  // The browser keeps this raw pointer, so the destructor has to take it out again before the
  // object is gone.
  FmDataBrowser.SourcePickers.push_back(this);
}

TFmSymmetryHandler::~TFmSymmetryHandler() {
  auto& pickers = FmDataBrowser.SourcePickers;
  pickers.erase(std::remove(pickers.begin(), pickers.end(), this), pickers.end());
}

// Resets the page, the choices and the picking flags only; step, the names and the button states
// keep their values.
void TFmSymmetryHandler::FormCreate() {
  LoadPage(0);
  indexEven = indexOdd = -1;
  selectingEven = selectingOdd = false;
}

void TFmSymmetryHandler::LinkToOdd(int whichIndex, const std::string& whichName) {
  indexOdd = whichIndex;
  // A negative index drops the choice but leaves the page waiting for a click, with Next
  // unchanged.
  if (whichIndex < 0) return;
  selectingOdd = false;
  nameOdd = whichName;
  BNextEnabled = true;
  Notify();
}

void TFmSymmetryHandler::LinkToEven(int whichIndex, const std::string& whichName) {
  indexEven = whichIndex;
  if (whichIndex < 0) return;
  selectingEven = false;
  nameEven = whichName;
  BNextEnabled = true;
  Notify();
}

// Linking a source clears its flag, so further clicks are ignored until a page asks again.
void TFmSymmetryHandler::SourcePicked(int k, const std::string& name, int /*portCount*/) {
  if (selectingOdd)
    LinkToOdd(k, name);
  else if (selectingEven)
    LinkToEven(k, name);
}

void TFmSymmetryHandler::BackToEvenPage(const std::string& error) {
  MessageDlg(error, mtError, {mbOK}, 0);
  step = 2;
  BNextEnabled = false;
  LoadPage(2);
  selectingEven = true;
}

// From step 0, successive clicks show the welcome, odd and even pages, then check the pair and
// show the summary, then write the file.
void TFmSymmetryHandler::BNextClick(const TFileChooser& choose) {
  switch (step) {
  case 0:
    LoadPage(0);
    selectingEven = selectingOdd = false;
    BNextEnabled = true;
    BPreviousEnabled = false;
    BCreateVisible = false;
    step = 1;
    break;
  case 1:
  case 2:
    LoadPage(step);
    selectingOdd = step == 1;
    selectingEven = step == 2;
    BPreviousEnabled = true;
    // Next stays disabled until LinkToOdd or LinkToEven stores a source.
    BNextEnabled = false;
    BCreateVisible = false;
    ++step;
    break;
  case 3: {
    const int sources = static_cast<int>(ExtDataSources.size());
    if (indexEven < 0 || indexOdd < 0 || indexEven >= sources || indexOdd >= sources) {
      BackToEvenPage("choose the even and the odd network files first; your current selection is invalid");
      break;
    }
    const std::size_t e = static_cast<std::size_t>(indexEven), o = static_cast<std::size_t>(indexOdd);
    // The writer indexes both matrices with the same N, so unequal port counts would read outside
    // the smaller one.
    if (ExtDataSources[e].PortCount != ExtDataSources[o].PortCount) {
      BackToEvenPage(
          "the number of ports of the two network files (even and odd) MUST be equal; your current "
          "selection is invalid");
      break;
    }
    // The writer would otherwise drop the surplus points of the longer source without a word.
    if (ExtDataSources[e].Matrices.size() != ExtDataSources[o].Matrices.size()) {
      BackToEvenPage(
          "the number of frequency points of the two network files (even and odd) MUST be equal; your "
          "current selection is invalid");
      break;
    }
    // Points are paired by position: they must be the same frequencies.
    const auto& fe = ExtDataSources[e].Frequencies;
    const auto& fo = ExtDataSources[o].Frequencies;
    // The tolerance is 1e-9 GHz, or 1 Hz: 2 and 2.0000000005 GHz match, 2 and 2.000001 GHz do not.
    bool same = fe.size() == fo.size();
    for (std::size_t i = 0; same && i < fe.size(); ++i)
      same = std::abs(fe[i] - fo[i]) <= 1e-9;
    if (!same) {
      BackToEvenPage(
          "the frequency points of the two network files (even and odd) MUST be equal; your current "
          "selection is invalid");
      break;
    }
    LoadPage(3);
    // Appended after LoadPage, which replaces the whole text.
    RichEdit1 +=
        "\n\nSUMMARY of your selections: \nEven case file: " + nameEven + "\nOdd case file: " + nameOdd;
    selectingEven = selectingOdd = false;
    BPreviousEnabled = BNextEnabled = true;
    BCreateVisible = true;
    step = 4;
    break;
  }
  case 4:
    // BCreateClick leaves step at -1, so the increment restarts the wizard at 0. If it throws,
    // step stays 4 and the write can be tried again.
    BCreateClick(choose);
    ++step;
    break;
  default:
    ++step;
    break;
  }
  Notify();
}

void TFmSymmetryHandler::BPreviousClick() {
  step = std::min(step - 1, 0);
  BNextClick();
}

void TFmSymmetryHandler::Button1Click() {
  Visible = false;
  step = 0;
  indexEven = indexOdd = -1;
  Notify();
}

void TFmSymmetryHandler::BCreateClick(const TFileChooser& choose) {
  // Checked here too, since this handler can be called without passing BNextClick's checks. When
  // not ready, nothing is written but the wizard is still closed and reset.
  const bool ready = indexEven >= 0 && indexOdd >= 0 && indexEven < static_cast<int>(ExtDataSources.size()) &&
                     indexOdd < static_cast<int>(ExtDataSources.size());
  if (ready) {
    const std::size_t e = static_cast<std::size_t>(indexEven), o = static_cast<std::size_t>(indexOdd);
    const int N = ExtDataSources[e].PortCount;
    // The extension carries the port count of the whole: N = 2 gives "y4p".
    const std::string ext = "y" + std::to_string(2 * N) + "p";
    // No chooser or a cancelled dialog both give no name, which skips the write.
    std::optional<std::string> chosen = choose ? choose("Complete") : std::nullopt;
    if (chosen) {
      std::string name = *chosen;
      if (ExtractFileExt(name).empty()) name += "." + ext;
      if (!FileExists(name) ||
          MessageDlg("File " + name + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) == mrOk) {
        // Even goes first: swapping the two would flip the sign of the off-diagonal blocks.
        const int code = WriteSymmetricTouchstone(
            name, ExtDataSources[e].Matrices, ExtDataSources[o].Matrices, ExtDataSources[e].Frequencies, N);
        // Thrown before the reset below, so the wizard stays open with its choices kept.
        if (code != 0) throw std::runtime_error(IOErrorMessage(code));
      }
    }
  }
  Visible = false;
  step = -1;
  indexEven = indexOdd = -1;
  BCreateVisible = false;
  LoadPage(0);
  selectingEven = selectingOdd = false;
  BNextEnabled = true;
  BPreviousEnabled = false;
  Notify();
}

} // namespace quelmar
