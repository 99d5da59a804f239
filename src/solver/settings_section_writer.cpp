#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "layout/port.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/pascal_text.h"
#include "solver/asymptotic_matrices.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

class SectionWriter {
public:
  explicit SectionWriter(PascalTextWriter& out) : out_(out) {}
  // A name or expression with a line feed would end its key's line and start another: the rest
  // of it would be read back as keys of its own. The section's reader ends a line at LF only (CR
  // LF is an LF with a CR before it), so a lone CR, a NUL or another control byte reads back as
  // written: a text the reader took from a line, which never holds an LF, is always written back.
  void Line(const std::string& text) {
    if (text.find('\n') != std::string::npos)
      throw std::invalid_argument("a name or expression holds a line break: " + ShowLineBreaks(text));
    out_.Writeln(text);
  }
  void Real(const std::string& key, double value) { out_.Write(key).WriteReal(value).Writeln(); }
  void Integer(const std::string& key, long long value) { out_.Write(key).WriteInteger(value).Writeln(); }
  // A layer value: its expression when it has one, else the number.
  void LayerValue(const std::string& key, const std::string& expression, double value) {
    if (!expression.empty())
      Line(key + expression);
    else
      Real(key, value);
  }

private:
  PascalTextWriter& out_;
};

long long OptionBits(const SolverSectionData& data) {
  long long bits = 0;
  if (!TopWallClosed) bits += 1;
  if (!BottomWallClosed) bits += 2;
  if (TopWallOpen) bits += 4;
  if (BottomWallOpen) bits += 8;
  if (DeembedOn) bits += 16;
  if (data.CBAutoDel) bits += 32;
  if (AsymptoticOn) {
    bits += 128;
    if (KeepAsymptoticInfo) bits += 256;
  }
  if (FitInGrid) bits += 512;
  if (data.CbFaster) bits += 1024;
  if (data.CbAutoZentrix) bits += 2048;
  if (RadioCalibrationIndex == 1) bits += 4096;
  if (RadioCalibrationIndex == 2) bits += 8192;
  if (data.cbCorrect) bits += 16384;
  if (TopWallPMC) bits += 32768;
  if (BottomWallPMC) bits += 65536;
  if (RightWallPMC) bits += 131072;
  if (LowerWallPMC) bits += 262144;
  if (RightWallSymmetry) bits += 524288;
  if (LowerWallSymmetry) bits += 1048576;
  if (data.cbAlwaysUseSuggmodes) bits += 2097152;
  return bits;
}

long long ViewBits(const SolverSectionData& data) {
  return (data.ActualAspectRatio ? 1 : 0) + (data.DrawAxes ? 2 : 0) + (data.RealTimeRefresh ? 4 : 0) +
         (data.ShowWRWalls ? 8 : 0) + (data.AutoRotate3DView ? 16 : 0);
}

} // namespace

void WriteSolverSection(PascalTextWriter& file, const SolverSectionData& data) {
  SectionWriter w(file);
  w.Line("* starting section about dielectric stack, frequencies and general options");
  w.Line("* The following part is a free format [limitations to the //CMDDATAINFO= command apply]");
  w.Real("FMIN=", FMinGHz);
  w.Real("FMAX=", FMaxGHz);
  w.Integer("NSTEP=", NStep);
  w.Integer("NMAX=", NMax);
  w.Integer("MMAX=", MMax);
  w.Integer("NSUBS=", NSubs);
  const int layers = std::min(NSubs, MaxLayers);
  for (int i = 1; i <= layers; ++i) {
    const std::string n = std::to_string(i);
    w.LayerValue("eps" + n + "=", EpsExpr[i], EpsLayer[i].Re);
    w.LayerValue("mu" + n + "=", MuExpr[i], MuLayer[i].Re);
    w.LayerValue("sigma" + n + "=", SigmaExpr[i], SigmaLayer[i]);
    w.LayerValue("tand" + n + "=", TandExpr[i], TandLayer[i]);
    w.LayerValue("h" + n + "=", HExpr[i], HLayer[i]);
    w.Integer("Nfy" + n + "=", NfyLayer[i]);
  }
  // Only factors that are neither the stored default 1 nor uniform slicing.
  for (int i = 1; i <= layers; ++i) {
    const bool isOne = std::fabs(NfFactorLayer[i] - 1) < 1e-9;
    const bool isUniform = NfyLayer[i] != 0 && IsEqualRel(NfFactorLayer[i], 1.0 / NfyLayer[i]);
    if (!isOne && !isUniform) w.Real("/Nffactor" + std::to_string(i) + "=", NfFactorLayer[i]);
  }
  w.Real("//WAVEGUIDEWIDTH=", data.awg);
  w.Real("//WAVEGUIDELENGTH=", data.shortLength);
  w.Real("//HSTDBOXSIZE=", HStdBoxSize);
  w.Real("//VSTDBOXSIZE=", VStdBoxSize);
  if (DeembedOn) {
    w.Line("* deembedding planes: added in last version of 1.8");
    w.Real("/DEMBL=", DeEmbDistance[0]);
    w.Real("/DEMBR=", DeEmbDistance[1]);
    w.Real("/DEMBB=", DeEmbDistance[3]);
    w.Real("/DEMBT=", DeEmbDistance[2]);
  }
  if (AsymptoticOn) {
    w.Line("* Asymptotic approx: added in ver 3.29 feb 2001");
    w.Integer("/NMAXAPP=", NMaxApp);
    w.Integer("/MMAXAPP=", MMaxApp);
    w.Real("/FASYMP=", FAsymp);
  }
  if (FitInGrid) {
    w.Line("* Fit in a grid: ver. 4.0 May 2001");
    w.Integer("/GRIDX=", GridX);
    w.Integer("/GRIDY=", GridZ);
  }
  if (data.CBAutoDel) w.Integer("/BANDMAX=", BandMax);
  w.Line("* /following options (automatically added)");
  w.Integer("//Options= ", OptionBits(data));
  w.Integer("//VIEWOPTIONS= ", ViewBits(data));
  const bool calibrationActive = data.CalibrationChecked && data.CalibrationToolEnabled;
  const bool calibrationCarried = !calibrationActive && !data.CarriedCalFile.empty();
  if (calibrationActive)
    w.Line("//CMDLOADWGCALIBRATION=" + data.CalFile);
  else if (calibrationCarried)
    w.Line("//CMDLOADWGCALIBRATION=" + data.CarriedCalFile);
  const auto enabledAt = [&](std::size_t port) {
    return calibrationActive ? data.CalibrationAtPort[port]
                             : calibrationCarried && data.CarriedCalibrationAtPort[port];
  };
  w.Line(std::string("//CMDENABLECAL1=") + (enabledAt(0) ? "ok" : "no"));
  w.Line(std::string("//CMDENABLECAL2=") + (enabledAt(1) ? "ok" : "no"));
  for (const std::string& name : data.DataSourceFiles)
    w.Line("//CMDLOADDATA=" + name);
  w.Line("//VER=12.1.4" + (data.EmbeddedMode ? " As server in MWO " + data.HostSaveVersion : std::string()));
  w.Real("//ZENTRIXTOL=", data.ErelErr);
  w.Integer("//ZENTRIXMAXITER=", data.EMaxIterToFit);
  w.Integer("//ZENTRIXNUMFITTINGPTS=", data.EnumInterpPInSF);
  // The user's own list while its box is checked, as the user set it; otherwise the frequencies
  // of the stored results, which a reopen rebuilds in this order (the reader takes both into the
  // list). Stored results that hold other frequencies than the list (a sweep of it that an error
  // cut short, a list changed since) name theirs apart, at the end: the reopen rebuilds each at
  // its own frequency, and the next run computes what the list still asks.
  const bool resultsBesideList =
      data.CbUseFreqList && ResultFrequencyCount > 0 && data.StoreFrequencies != UserFrequencyList;
  if (data.CbUseFreqList)
    for (double f : UserFrequencyList)
      w.Real("/F=", f);
  else if (ResultFrequencyCount > 0)
    for (double f : data.StoreFrequencies)
      w.Real("/F=", f);
  if (CbAutoresizeChecked) w.Line("//AUTORESIZE=");
  for (const std::string& name : data.CircuitFiles)
    w.Line("//CMDLOADCIRCUIT=" + name);
  for (const std::string& name : data.AcousticMaterialFiles)
    w.Line("//CMDLOADACOUSTICMAT=" + name);
  if (Mode25D) w.Line("//2.5D_PROJECT=");
  for (const ScriptReference& script : data.Scripts)
    w.Line((script.AutoRun ? "//CMDLOADAUTORUNSCRIPT=" : "//CMDLOADSCRIPT=") + script.PathName);
  for (const std::string& name : data.MultimediaDocs)
    w.Line("//CMDLOADMULTIMEDIADOC=" + name);
  if (SenseLayerOn) w.Line("//ADDSENSELAYERTOP=");
  for (std::size_t p = 0; p < ListaPorte.size(); ++p) {
    const std::string n = std::to_string(p + 1);
    w.Line("//PORT_EX_AMPLITUDE[" + n + "]=" + ListaPorte[p]->ExpAmplitude);
    w.Line("//PORT_EX_PHASE[" + n + "]=" + ListaPorte[p]->ExpPhase);
  }
  if (data.CbUseFreqList) w.Line("//USELISTOFFREQ=");
  if (data.macromodelAvailable)
    w.Line("//CMDMACROMODEL=" + data.macroModelFIleName);
  else if (!data.CarriedMacroModel.empty())
    w.Line("//CMDMACROMODEL=" + data.CarriedMacroModel);
  if (data.CbOnMacroModel) w.Line("//OPTIMIZEONMACROMODEL=");
  if (data.ResultsStamp != 0) w.Line("//RESULTSSTAMP=" + std::to_string(data.ResultsStamp));
  for (const std::string& stamp : data.ResultsFiles)
    w.Line("//RESULTSFILE=" + stamp);
  if (resultsBesideList)
    for (double f : data.StoreFrequencies)
      w.Real("//RESULTSFREQUENCY=", f);
}

} // namespace quelmar
