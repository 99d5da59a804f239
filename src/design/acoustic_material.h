// The acoustic material model: a thin piezoelectric film between acoustic layers (a bulk acoustic
// wave resonator) seen from its electrodes as a capacitor whose relative permittivity depends
// strongly on frequency. A one-dimensional transmission-line model of the layer stack gives that
// effective complex permittivity; the material window links it to the electromagnetic analysis
// through two parser variables ("E" + name: Re eps, "T" + name: the loss tangent) that the run
// rewrites at every frequency, analyses the stack alone as a lumped two-port capacitor over a
// sweep (a data source of the store and a Touchstone Y file), and keeps its definition in a
// ".amt" text file.
//
// Every grid cell from column 2 on is an expression of the shared parser and may use project
// variables and "f" in Hz. Frequencies are in GHz, lengths in metres. Dialogs go through the
// platform's boxes; file failures throw std::runtime_error with the platform's message.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netdata/data_browser.h"
#include "platform/edit_field.h"

namespace quelmar {

using cplx = std::complex<double>;

// --- the transmission-line model ---

// One acoustic layer's values (grid columns 2 to 9).
struct TAcousticLayer {
  double Density = 0;       // [kg/m^3]
  double Velocity = 0;      // [m/s]
  double Impedance = 0;     // [kg/(m^2 s)], the real part of the layer's impedance
  double AttenuationDb = 0; // [dB/m]
  double Kt2 = 0;           // bulk electromechanical coupling
  double Thickness = 0;     // [m]
  double EpsR = 0;          // relative permittivity (of the piezoelectric layer)
  double Tand = 0;          // loss tangent (of the piezoelectric layer)
};

// The impedance ZL seen through a layer of impedance Z0, wavenumber k and thickness d.
cplx AcousticLoadTransform(cplx ZL, cplx Z0, cplx k, double d);

// The effective relative permittivity of layer `piezo` (0-based) of a stack listed top first,
// air on both sides, at fGHz.
cplx EffectivePermittivity(const std::vector<TAcousticLayer>& layers, std::size_t piezo, double fGHz);

// --- the grid ---

inline constexpr int AcousticColumnCount = 10;
using TAcousticRow = std::array<std::string, AcousticColumnCount>;
// Row 0 holds the headers, rows 1.. the layers, top layer first.
using TAcousticGrid = std::vector<TAcousticRow>;

// Layers beyond this count make a ".amt" file invalid (the file's row count is checked before
// any row is made).
inline constexpr int MaxAcousticLayers = 10000;
// The most a ".amt" file may hold: its layers at their most, with room for the notes after them.
// A larger file is refused before it is read, as a project may name any file.
inline constexpr std::uint64_t kMaxAcousticMaterialBytes = std::uint64_t{16} << 20; // [B]

// The effective permittivity of grid row p at fGHz ("f" is set to the frequency in Hz first);
// an evaluation error, or a result that is no finite number, comes back in errorText.
cplx AcousticStackImpedance(const TAcousticGrid& grid, double fGHz, int p, std::string& errorText);

// Asks for a file name starting from the given one; nothing when cancelled.
using TAmtFileChooser = std::function<std::optional<std::string>(const std::string& initial)>;

class TFmAcousticMat {
public:
  TFmAcousticMat();
  ~TFmAcousticMat() { FormDestroy(); }
  TFmAcousticMat(const TFmAcousticMat&) = delete;
  TFmAcousticMat& operator=(const TFmAcousticMat&) = delete;

  // --- controls ---
  TAcousticGrid GridMaterials;
  TEditField EName, ESurface, EStartF, EStopf, Ensteps;
  std::string EEps = "-none", ETand = "-none";
  std::string Labstep;
  bool LabEvaluating = false;
  bool BAnalyzeEnabled = true;
  std::vector<std::string> Memo1; // comment lines
  std::string Caption;

  // --- fields ---
  std::string varEps, varTand;
  std::string filename = "ZnO.amt";
  bool modified = false;
  double afmin = 0, afmax = 0, adeltaf = 0; // [GHz]
  int astep = 0;
  int indexofPiezoLayer = 0;

  // The file dialogs of the window; without one a dialog counts as cancelled.
  TAmtFileChooser OpenChooser, SaveChooser;
  std::function<void()> Changed;     // something shown changed
  std::function<void()> FileChanged; // `filename` changed

  // --- services ---
  // The last row whose coupling evaluates to non-zero; 0 when none.
  int FindPiezoLayer() const;
  void BCreateClick(bool withSender);
  // Writes the two linked variables for fGHz. An evaluation error is logged as a warning and
  // thrown (std::runtime_error with that line), the variables left as they were: a run must not
  // compute a frequency with the permittivity of another.
  void UpdateVariable(double fGHz);
  void BAnalyzeClick();
  void SaveToFile(const std::string& name) const;
  // A file that cannot be read, or is larger than kMaxAcousticMaterialBytes, throws
  // std::runtime_error saying why, and the window keeps what it holds.
  void LoadFromFile(const std::string& name);

  // --- handlers ---
  // The linked variables leave the parser and the window keeps no link. A window whose frame is
  // freed later calls it when it leaves the browser, before a next project links the same names.
  void FormDestroy();
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void BAddClick();
  // Deletes layer rows first..last (inclusive) after the question; the last layer never goes.
  void BDeleteClick(int first, int last);
  void GridMaterialsSetEditText(int col, int row, const std::string& text);
  void ENameChange(const std::string& text);
  void ENameExit();
  void SetComments(std::vector<std::string> lines); // the user edited the comments
  void ESurfaceExit();
  void EStartFExit() { FrequencyExit(EStartF, afmin); }
  void EStopfExit() { FrequencyExit(EStopf, afmax); }
  void EnstepsChange();
  void EnstepsExit();

private:
  void UpdateStep();
  void Relabel();
  // Save As; the caption becomes the prefix and the chosen name.
  void SaveWithDialog(const std::string& captionPrefix);
  // A sweep bound's field was left: its value (a parser error is shown) and the step.
  void FrequencyExit(const TEditField& field, double& fGHz);
  void Notify() const {
    if (Changed) Changed();
  }
};

// What the program asks of a material window besides the browser's roles.
class TAcousticMaterialWindow {
public:
  virtual ~TAcousticMaterialWindow() = default;
  virtual TFmAcousticMat& Material() = 0;
};

// A material window without a screen, for the program without windows.
class TAcousticMaterialDocument : public TDocumentWindow, public TAcousticMaterialWindow {
public:
  std::string Caption() const override { return model_.Caption; }
  void SetCaption(const std::string& caption) override { model_.Caption = caption; }
  void UpdateVariable(double fGHz) override { model_.UpdateVariable(fGHz); }
  TFmAcousticMat& Material() override { return model_; }

private:
  TFmAcousticMat model_;
};

// The material of a browser window; null for other windows.
TFmAcousticMat* AcousticMaterialOf(TDocumentWindow* window);

// The variables the material of a ".amt" file defines when it is linked, with the values the link
// gives them, read without a window. Throws std::runtime_error saying why when the file cannot be
// read or is no material file.
std::vector<std::pair<std::string, double>> AcousticMaterialParameters(const std::string& fileName);

// The project's load command: a new material window through the data browser, the file loaded
// and the link made without a sender. Throws std::runtime_error when no window can be made or
// the file cannot be read.
void LoadAcousticMaterialWindow(const std::string& fileName);

} // namespace quelmar
