// "Post-Processor for symmetric structures": a wizard that takes two data sources of the store,
// the half structure simulated with an electric wall on the symmetry plane (odd excitation) and
// with a magnetic wall (even excitation), checks that they fit together (ports, points,
// frequencies) and writes the admittances of the whole structure, twice the ports, as a
// Touchstone file: Y = [[(Ye + Yo)/2, (Ye - Yo)/2], [(Ye - Yo)/2, (Ye + Yo)/2]] in N x N blocks.
// The sources are picked by clicking them in the data browser while a page asks for them.
#pragma once

#include <string>

#include "netdata/circuit_window.h"
#include "netdata/data_browser.h"

namespace quelmar {

// The whole structure's file: frequencies [GHz] of the even source, points paired by position.
// Returns 0 or the I/O result code of the write.
int WriteSymmetricTouchstone(const std::string& fileName, const MatrixList& even, const MatrixList& odd,
                             const std::vector<double>& frequencies, int N);

class TFmSymmetryHandler : public TSourcePicker {
public:
  TFmSymmetryHandler();
  ~TFmSymmetryHandler() override;
  TFmSymmetryHandler(const TFmSymmetryHandler&) = delete;
  TFmSymmetryHandler& operator=(const TFmSymmetryHandler&) = delete;

  int step = 0; // the page the next "Next >" shows: 0 welcome, 1 odd, 2 even, 3 check, 4 write
  int indexEven = -1, indexOdd = -1;
  std::string nameEven, nameOdd;
  bool selectingEven = false, selectingOdd = false;

  // --- controls ---
  std::string RichEdit1; // the page text
  bool BPreviousEnabled = false, BNextEnabled = true, BCreateVisible = false;
  bool Visible = false;

  std::function<void()> Changed;

  // --- handlers ---
  void FormCreate();
  void LinkToOdd(int whichIndex, const std::string& whichName);
  void LinkToEven(int whichIndex, const std::string& whichName);
  void SourcePicked(int k, const std::string& name, int portCount) override;
  // The summary page's "Next >" writes the file through the save dialog.
  void BNextClick(const TFileChooser& choose = {});
  void BPreviousClick();
  void Button1Click();
  void BCreateClick(const TFileChooser& choose);

  // The texts of the four pages: welcome, odd file, even file, ready.
  static const std::string& Page(int page);

private:
  void LoadPage(int page) { RichEdit1 = Page(page); }
  void BackToEvenPage(const std::string& error);
  void Notify() const {
    if (Changed) Changed();
  }
};

extern TFmSymmetryHandler* FmSymmetryHandler;

} // namespace quelmar
