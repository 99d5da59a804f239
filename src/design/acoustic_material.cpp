/*
 * Computes how a stack of acoustic layers around a piezoelectric film changes the film's
 * permittivity with frequency, and runs the material window that edits, links, sweeps and stores
 * such a stack. Grid cells stay text and are evaluated anew for each frequency, then folded from
 * the air on both sides towards the film. Linking must come first for the per-frequency update: it
 * creates two variables in the shared parser, which the update then rewrites. The sweep needs no
 * link and turns the same permittivity into two-port admittances. Both write "f" into the parser
 * before they evaluate cells.
 */
#include "design/acoustic_material.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "design/text_lists.h"
#include "netdata/circuit_netlist.h"
#include "netdata/network_store.h"
#include "netdata/touchstone.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

namespace {

// Turns a frequency in GHz into an angular frequency in rad/s: 1.5 GHz gives about 9.42e9.
constexpr double kOmegaPerGHz = 2 * std::numbers::pi * 1e9;
constexpr double kAirImpedance = 427.0; // [kg/(m^2 s)], both sides of the stack
// Loading compares the first line of a file with this text exactly, so changing it makes existing
// files unreadable.
constexpr const char* kFileHeader = "Acoustic Material properties; File ver. 1.0";
constexpr const char* kDefaultFile = "ZnO.amt";
// The values a link gives its two variables until a run sets them.
constexpr double kLinkedEpsStart = 1.001;
constexpr double kLinkedTandStart = 0.0;
constexpr const char* kNotPiezo =
    "Warning: one material MUST be piezoelectric (electromechanical coupling <>0) "
    "or the solver is not able to link Mechanical and EM models";

// Becomes row 0 of the grid, which is why layer loops start at row 1 and a row number of 0 can
// mean "none".
const TAcousticRow kHeader = {"",
                              "Name",
                              "Density [kg/m^3]",
                              "Acoustic Velocity [m/s]",
                              "Acoustic Impedance [Kg/m^2 s]",
                              "Acoustic Attenuation [dB m]",
                              "Bulk electromechanical coupling [kt^2]",
                              "Thickness [m]",
                              "Relative Perm.",
                              "tand"};

// Eight significant digits, used for numbers written back into cells as well as for labels and
// messages.
std::string G8(double v) {
  return FloatToStrF(v, FloatFormat::General, 8, 0);
}

std::string RowLabel(int row) {
  return "Layer " + std::to_string(row);
}

// Wavenumber k = omega / v - j alpha (alpha from dB/m to Np/m) and impedance Z = Zr + j rho
// Im(omega / k): the loss gives the impedance its imaginary part.
void LayerConstants(const TAcousticLayer& l, double omega, cplx& k, cplx& Z) {
  // Decibels become nepers through ln(10)/20, about 0.1151, so 2500 dB/m gives about 288 Np/m. The
  // minus sign in k below makes a positive attenuation a decaying wave.
  const double alpha = l.AttenuationDb * std::log(10.0) / 20.0;
  k = cplx(omega / l.Velocity, -alpha);
  // The complex phase velocity: with attenuation its imaginary part is positive, and without it c
  // is just the velocity and Z stays real.
  const cplx c = omega / k;
  Z = cplx(l.Impedance, l.Density * c.imag());
}

// Columns 2 to 9 map to the fields in order; columns 0 and 1 are label and name and are not
// evaluated. A cell that throws ends the whole row, and the caller turns the exception into its
// error text.
TAcousticLayer EvaluateRow(const TAcousticRow& row) {
  TAcousticLayer l;
  l.Density = EvaluateExpression(row[2]);
  l.Velocity = EvaluateExpression(row[3]);
  l.Impedance = EvaluateExpression(row[4]);
  l.AttenuationDb = EvaluateExpression(row[5]);
  l.Kt2 = EvaluateExpression(row[6]);
  l.Thickness = EvaluateExpression(row[7]);
  l.EpsR = EvaluateExpression(row[8]);
  l.Tand = EvaluateExpression(row[9]);
  return l;
}

void ShowParserError(const std::exception& e) {
  MessageDlg(e.what(), mtError, {mbOK}, 0);
}

// The bytes of a ".amt" file; one that cannot be read, or is larger than any material file may be,
// throws std::runtime_error saying so.
void ReadMaterialFile(const std::string& name, std::string& bytes) {
  // Code 0 is success. The size limit gets its own wording because the user can act on it; other
  // codes use the platform's message. The shift by 20 turns bytes into MB, so the limit reads as
  // 16.
  if (const int code = ReadFileBytes(name, bytes, kMaxAcousticMaterialBytes); code == IoCode::kFileTooLarge)
    throw std::runtime_error("The acoustic material file " + name +
                             " is larger than a material file may be (" +
                             std::to_string(kMaxAcousticMaterialBytes >> 20) + " MB): it is not opened");
  else if (code != 0)
    throw std::runtime_error(IOErrorMessage(code));
}

} // namespace

// --- the transmission-line model ---

cplx AcousticLoadTransform(cplx ZL, cplx Z0, cplx k, double d) {
  cplx theta = k * d;
  // tan of a huge imaginary part is j (to the last bit); capping keeps sinh/cosh finite.
  if (theta.imag() > 5000) theta.imag(5000);
  // The standard line formula Z0 (ZL + j Z0 tan) / (Z0 + j ZL tan). A layer of zero thickness has
  // a tangent of 0 and passes ZL through unchanged.
  const cplx t = std::tan(theta);
  const cplx j(0, 1);
  const cplx num = ZL + j * Z0 * t;
  const cplx den = Z0 + j * ZL * t;
  // The two are equal when the load matches the layer, or when strong loss drives the tangent to
  // -j and the load behind can no longer be seen. Returning here also avoids 0/0 when both
  // impedances are zero.
  if (num == den) return Z0;
  return Z0 * num / den;
}

cplx EffectivePermittivity(const std::vector<TAcousticLayer>& layers, std::size_t piezo, double fGHz) {
  const double omega = fGHz * kOmegaPerGHz;
  // ZT and ZB are the loads seen from the film upwards and downwards. Without layers on a side,
  // that face sees air directly.
  cplx ZT = kAirImpedance, ZB = kAirImpedance;
  cplx k, Z;
  // Starts at the outermost top layer and works inwards, as each transformed impedance is the load
  // of the next layer; another order would describe another stack.
  for (std::size_t r = 0; r < piezo; ++r) {
    LayerConstants(layers[r], omega, k, Z);
    ZT = AcousticLoadTransform(ZT, Z, k, layers[r].Thickness);
  }
  // The same from the bottom up. The test sees r before the decrement and the body after it: with
  // three layers and piezo 1, 3 > 2 runs the body for layer 2, then 2 > 2 ends the loop.
  for (std::size_t r = layers.size(); r-- > piezo + 1;) {
    LayerConstants(layers[r], omega, k, Z);
    ZB = AcousticLoadTransform(ZB, Z, k, layers[r].Thickness);
  }
  const TAcousticLayer& p = layers[piezo];
  LayerConstants(p, omega, k, Z);
  // Both loads are taken relative to the film's own impedance, which the formulas for N and D
  // expect.
  const cplx zT = ZT / Z, zB = ZB / Z;
  // Half the phase across the film, so 2 phi below is the full thickness.
  const cplx phi = k * p.Thickness / 2.0;
  const cplx j(0, 1);
  const cplx c = std::cos(phi);
  const cplx N = (zT + zB) * c * c + j * std::sin(2.0 * phi);
  const cplx D = (zT + zB) * std::cos(2.0 * phi) + j * (1.0 + zT * zB) * std::sin(2.0 * phi);
  // Rescales the coupling: 0.0078 gives about 0.00774. A coupling of 0 makes K zero and F one,
  // which leaves the plain relative permittivity.
  const double K = p.Kt2 / (p.Kt2 + 1.0);
  // The acoustic resonance enters here: F departs strongly from one where D becomes small. A film
  // of zero thickness makes tan(phi) / phi 0/0, and the caller rejects the result as not finite.
  cplx F = 1.0 / (1.0 - K * (std::tan(phi) / phi) * N / D);
  // Loss is a negative imaginary part in this sign convention. With no coupling, F becomes 1 - j
  // tand, and the linked loss tangent comes out as the cell's value.
  F.imag(F.imag() - p.Tand);
  return p.EpsR * F;
}

// Returns a permittivity, whatever the name suggests. Row p counts from 1 because of the header
// row, while the layer vector counts from 0, hence p - 1 below. A p of 0, as FindPiezoLayer gives
// when it finds nothing, ends in the error text.
cplx AcousticStackImpedance(const TAcousticGrid& grid, double fGHz, int p, std::string& errorText) {
  errorText.clear();
  try {
    ExprParser.SetVar("f", fGHz * 1e9);
    if (p < 1 || p >= static_cast<int>(grid.size())) throw std::runtime_error(kNotPiezo);
    // Every row is evaluated on each call, not cached, so cells that use "f" or project variables
    // follow the current values.
    std::vector<TAcousticLayer> layers;
    for (std::size_t r = 1; r < grid.size(); ++r)
      layers.push_back(EvaluateRow(grid[r]));
    const cplx eps = EffectivePermittivity(layers, static_cast<std::size_t>(p - 1), fGHz);
    if (!std::isfinite(eps.real()) || !std::isfinite(eps.imag()))
      throw std::runtime_error("the effective permittivity at " + G8(fGHz) + " GHz is not a finite number");
    return eps;
  } catch (const std::exception& e) {
    // The zero returned with an error is only a filler, so callers must test errorText before they
    // use the result.
    errorText = e.what();
    return 0.0;
  }
}

// --- the window's model ---

TFmAcousticMat::TFmAcousticMat() {
  // The impedance cells are the rounded product of density and velocity, for example 5600 * 6340 =
  // 3.55e7.
  GridMaterials = {kHeader,
                   {RowLabel(1), "Gold", "2.063e4", "3200", "6.6e7", "17763", "0", "0.1e-6", "1", "0"},
                   {RowLabel(2), "ZnO", "5600", "6340", "3.55e7", "2500", "0.0078", "1.2e-6", "8.8", "0"},
                   {RowLabel(3), "Gold", "2.063e4", "3200", "6.6e7", "17763", "0", "0.1e-6", "1", "0"}};
  EName.SetText("ZnO_FBAR");
  ESurface.SetText("2.025e-09");
  EStartF.SetText("1.2");
  EStopf.SetText("1.8");
  Ensteps.SetText("61");
  // These numbers must match the texts set above, since the texts are evaluated only when a field
  // is left.
  afmin = 1.2;
  afmax = 1.8;
  astep = 61;
  UpdateStep();
}

void TFmAcousticMat::UpdateStep() {
  // Both ends of the sweep are points, so 61 points from 1.2 to 1.8 GHz have 60 steps of 0.01. The
  // lower limit of 1 prevents a division by zero for a single point.
  adeltaf = (afmax - afmin) / std::max(astep - 1, 1);
  Labstep = "Step " + G8(adeltaf) + " GHz";
  Notify();
}

void TFmAcousticMat::FormDestroy() {
  // The names are held only while this window owns the variables, so a repeated call, as from the
  // destructor, finds them empty and does nothing.
  for (const std::string& name : {varEps, varTand})
    if (!name.empty() && ExprParser.VariableExists(name)) ExprParser.ClearVariable(name);
  varEps.clear();
  varTand.clear();
}

int TFmAcousticMat::FindPiezoLayer() const {
  for (int r = static_cast<int>(GridMaterials.size()) - 1; r >= 1; --r) {
    try {
      // The cell is evaluated, not compared as text, so "0.0" or an expression that gives zero
      // marks no film.
      if (EvaluateExpression(GridMaterials[static_cast<std::size_t>(r)][6]) != 0) return r;
    } catch (const std::exception&) {
      // a coupling that does not evaluate marks no piezoelectric layer
    }
  }
  return 0;
}

void TFmAcousticMat::BCreateClick(bool withSender) {
  indexofPiezoLayer = FindPiezoLayer();
  if (indexofPiezoLayer == 0) {
    Beep();
    MessageDlg(kNotPiezo, mtError, {mbOK}, 0);
    return;
  }
  // The window's own old variables must go first, or linking again under an unchanged name would
  // fail the check for existing names below.
  FormDestroy();
  EEps = ETand = "-none";
  Notify();
  // A name already held belongs to someone else: this window keeps no link, so no update ever
  // writes to it.
  const std::string eps = "E" + EName.Text, tand = "T" + EName.Text;
  for (const std::string& name : {eps, tand})
    if (ExprParser.VariableExists(name)) {
      // The permittivity variable was made in the first pass; it is removed again so that a
      // refused link leaves no half pair behind.
      if (name == tand) ExprParser.ClearVariable(eps);
      MessageDlg("Variable " + name + " already exists; change the name of the present Material", mtError,
                 {mbOK}, 0);
      return;
    } else {
      ExprParser.SetVar(name, name == eps ? kLinkedEpsStart : kLinkedTandStart);
    }
  // Set only once both variables exist. FormDestroy clears whatever these names hold, so setting
  // them earlier could delete another owner's variable.
  varEps = eps;
  varTand = tand;
  EEps = varEps;
  ETand = varTand;
  Notify();
  if (withSender)
    MessageDlg(
        "Parameters " + varEps + " and " + varTand + " have been created; you can use those symbols " +
            " in any material definition of the EM analysis in order to link acoustic and EM analyses ",
        mtInformation, {mbOK}, 0);
}

void TFmAcousticMat::UpdateVariable(double fGHz) {
  // A window without a link is skipped silently, without evaluating its grid.
  if (varEps.empty() || varTand.empty()) return;
  // The grid may have changed since the link: the piezoelectric row is looked up again.
  indexofPiezoLayer = FindPiezoLayer();
  std::string error;
  const cplx eps = AcousticStackImpedance(GridMaterials, fGHz, indexofPiezoLayer, error);
  if (!error.empty()) {
    const std::string line =
        "Warning: Evaluation of properties of material " + EName.Text + " raised error " + error;
    LogAdd(line);
    throw std::runtime_error(line);
  }
  ExprParser.SetVar(varEps, eps.real());
  // The loss tangent is -Im/Re: a permittivity of 8.8 - j0.088 gives 0.01.
  ExprParser.SetVar(varTand, -eps.imag() / eps.real());
}

void TFmAcousticMat::BAnalyzeClick() {
  const int p = FindPiezoLayer();
  if (p == 0) {
    Beep();
    MessageDlg(kNotPiezo, mtError, {mbOK}, 0);
    return;
  }
  // A sweep without points would register an empty data set.
  if (astep < 1) {
    Beep();
    MessageDlg("Evaluation aborted: The number of points must be at least 1", mtError, {mbOK}, 0);
    return;
  }
  // Switched back after the catch block, so a failed evaluation also gives the button back.
  BAnalyzeEnabled = false;
  LabEvaluating = true;
  Notify();
  try {
    MatrixList matrices;
    std::vector<double> frequencies;
    std::string error;
    for (int i = 0; i < astep && error.empty(); ++i) {
      const double f = afmin + i * adeltaf;
      const cplx eps = AcousticStackImpedance(GridMaterials, f, p, error);
      if (!error.empty()) break;
      // Area and thickness are evaluated after the stack call, which has set "f" for this point,
      // so they may depend on frequency too.
      const double S = EvaluateExpression(ESurface.Text);
      const double t = EvaluateExpression(GridMaterials[static_cast<std::size_t>(p)][7]);
      // The electrodes' capacitor: Y = j omega eps0 eps S / t between the two ports' poles.
      const cplx Y = cplx(0, f * kOmegaPerGHz) * Eps0 * S / t * eps;
      OwnedComplexMatrix M(2, 2);
      PComplexMatrix m = M.Get();
      // The pattern of a single element in series between the ports: Y on the diagonal and -Y off
      // it, so each row sums to zero and nothing flows to ground.
      m[0][0] = m[1][1] = {Y.real(), Y.imag()};
      m[0][1] = m[1][0] = {-Y.real(), -Y.imag()};
      matrices.push_back(std::move(M));
      frequencies.push_back(f);
    }
    if (!error.empty()) {
      Beep();
      MessageDlg("Evaluation aborted: " + error, mtError, {mbOK}, 0);
    } else {
      // The result goes beside the material file: "ZnO.amt" gives "ZnO.y2p", then "ZnO1.y2p",
      // "ZnO2.y2p" and so on until a name is free.
      const std::string base = ChangeFileExt(filename, "");
      std::string name = base + ".y2p";
      auto taken = [](const std::string& candidate) {
        // The same upper-case name without folder under which the data set is registered below, so
        // a result held only in memory also counts as taken.
        const std::string key = UpperAscii(ExtractFileName(candidate));
        return DataSourceNamed(key) || FileExists(candidate);
      };
      for (int n = 1; taken(name); ++n)
        name = base + std::to_string(n) + ".y2p";
      // The whole file is built first and saved in one atomic write.
      PascalTextWriter out;
      for (std::size_t i = 0; i < matrices.size(); ++i)
        AppendTouchstoneFrequency(out, i == 0, 'y', matrices[i].Get(), 2, frequencies[i]);
      // Moves the matrices and frequencies away, so the text above must be built before this call.
      AppendDataSet(std::move(matrices), std::move(frequencies), 2, UpperAscii(ExtractFileName(name)));
      if (out.SaveTo(name) != 0) MessageDlg("Writing of file " + name + " failed", mtError, {mbOK}, 0);
      FmDataBrowser.AddSourceOnList(name);
      MessageDlg("Results have been exported in file " + name +
                     " and are available in the data source folder " + "as well as in any 2D Chart ",
                 mtInformation, {mbOK}, 0);
    }
  } catch (const std::exception& e) {
    MessageDlg("Unable to terminate evaluation: " + std::string(e.what()) + " Aborting...", mtWarning, {mbOK},
               0);
  }
  BAnalyzeEnabled = true;
  LabEvaluating = false;
  Notify();
}

// --- the ".amt" file ---

void TFmAcousticMat::SaveToFile(const std::string& name) const {
  // The order of the lines is the file format that LoadFromFile reads by position. Row labels and
  // the sweep's bounds and point count are not stored.
  PascalTextWriter out;
  out.Writeln(kFileHeader);
  out.Writeln(EName.Text);
  out.Writeln(ESurface.Text);
  // The count includes the header row, so three layers are written as 4.
  out.Writeln(std::to_string(GridMaterials.size()));
  for (std::size_t r = 1; r < GridMaterials.size(); ++r) {
    for (int c = 1; c < AcousticColumnCount; ++c)
      out.Writeln(GridMaterials[r][static_cast<std::size_t>(c)]);
    out.Writeln(""); // the tenth line of a layer is always empty
  }
  // The notes come last and without a count; loading takes everything after the layers as notes.
  for (const std::string& line : Memo1)
    out.Writeln(line);
  // Throwing keeps the callers from clearing the modified mark or taking over a new file name
  // after a failed write.
  const int code = out.SaveTo(name);
  if (code != 0) throw std::runtime_error(IOErrorMessage(code));
}

void TFmAcousticMat::LoadFromFile(const std::string& name) {
  std::string bytes;
  ReadMaterialFile(name, bytes);
  const std::vector<std::string> lines = TextLines(bytes);
  // The row count counts the header row: a file must announce at least one layer, and no more
  // than a sane number (the rows are made before they are read).
  std::int32_t rows = 0;
  if (lines.empty() || lines[0] != kFileHeader || lines.size() < 4 || !TryStrToInt(lines[3], rows) ||
      rows < 2 || rows > MaxAcousticLayers + 1) {
    MessageDlg("File " + name + " is not a valid file", mtError, {mbOK}, 0);
    return;
  }
  Memo1.clear();
  EName.SetText(lines[1]);
  ESurface.SetText(lines[2]);
  // Row 0 survives the resize, so the headers need not be set again.
  GridMaterials.resize(static_cast<std::size_t>(rows));
  // The first layer starts at the fifth line, after header, name, surface and row count.
  std::size_t next = 4;
  bool complete = true;
  for (std::size_t r = 1; r < GridMaterials.size(); ++r) {
    GridMaterials[r][0] = RowLabel(static_cast<int>(r));
    if (next >= lines.size()) {
      complete = false;
      // Goes on instead of stopping, so the remaining rows still get their labels.
      continue;
    }
    // Ten lines a layer: columns 1 to 9, then the empty tenth.
    for (std::size_t c = 1; c <= AcousticColumnCount && next < lines.size(); ++c, ++next)
      if (c < AcousticColumnCount) GridMaterials[r][c] = lines[next];
  }
  if (!complete)
    MessageDlg("File " + name + " may have errors; unmatched number of layers", mtError, {mbOK}, 0);
  Memo1.assign(lines.begin() + static_cast<std::ptrdiff_t>(std::min(next, lines.size())), lines.end());
  modified = false;
  Notify();
}

// --- handlers ---

void TFmAcousticMat::Open1Click() {
  const std::optional<std::string> chosen = OpenChooser ? OpenChooser(filename) : std::nullopt;
  if (!chosen) return;
  // Loading comes before the name changes: if it throws, the window still points to its former
  // file.
  LoadFromFile(*chosen);
  filename = *chosen;
  if (FileChanged) FileChanged();
  BCreateClick(true);
  modified = false;
  Notify();
}

void TFmAcousticMat::Save1Click() {
  // A material still under the default name gets one Save As; cancelling it ends the save.
  if (ExtractFileName(filename) != kDefaultFile) {
    SaveToFile(filename);
    modified = false;
    Notify();
    return;
  }
  SaveWithDialog("");
}

void TFmAcousticMat::SaveAs1Click() {
  SaveWithDialog("Material ");
}

void TFmAcousticMat::SaveWithDialog(const std::string& captionPrefix) {
  const std::optional<std::string> chosen = SaveChooser ? SaveChooser(filename) : std::nullopt;
  if (!chosen) return;
  // Saving over the window's own file needs no question; only another existing file does.
  if (FileExists(*chosen) && !SameFileName(*chosen, filename) &&
      MessageDlg("File " + *chosen + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) != mrOk)
    return;
  SaveToFile(*chosen);
  filename = *chosen;
  Caption = captionPrefix + *chosen;
  modified = false;
  if (FileChanged) FileChanged();
  Notify();
}

void TFmAcousticMat::Relabel() {
  for (std::size_t r = 1; r < GridMaterials.size(); ++r)
    GridMaterials[r][0] = RowLabel(static_cast<int>(r));
}

void TFmAcousticMat::BAddClick() {
  // The new bottom layer starts as a copy of the last one. push_back accepts a reference into its
  // own vector even when it must reallocate.
  GridMaterials.push_back(GridMaterials.back());
  Relabel();
  modified = true;
  Notify();
}

void TFmAcousticMat::BDeleteClick(int first, int last) {
  const int layers = static_cast<int>(GridMaterials.size()) - 1;
  // Clamping keeps the header row out of the selection: with three layers, 0..2 becomes 1..2 and
  // leaves one layer, while 1..3 is refused below.
  first = std::max(first, 1);
  last = std::min(last, layers);
  if (first > last) return;
  if (last - first + 1 >= layers) {
    Beep();
    MessageDlg("A material needs at least one layer: the last layer cannot be deleted", mtError, {mbOK}, 0);
    return;
  }
  if (MessageDlg("Delete current selection?", mtConfirmation, {mbOK, mbCancel}, 0) != mrOk) return;
  // erase excludes its end, hence the + 1 to include the last row.
  GridMaterials.erase(GridMaterials.begin() + first, GridMaterials.begin() + last + 1);
  Relabel();
  modified = true;
  Notify();
}

void TFmAcousticMat::GridMaterialsSetEditText(int col, int row, const std::string& text) {
  if (row < 1 || row >= static_cast<int>(GridMaterials.size()) || col < 1 || col >= AcousticColumnCount)
    return;
  TAcousticRow& cells = GridMaterials[static_cast<std::size_t>(row)];
  // Stored before it is evaluated, so an unfinished expression stays in the cell while the user
  // types.
  cells[static_cast<std::size_t>(col)] = text;
  if (col >= 2) {
    // A text still being typed changes nothing else.
    try {
      const double value = EvaluateExpression(text);
      // Keeps impedance = density * velocity. A new density or velocity rewrites the impedance,
      // and a new impedance rewrites the velocity with the density kept: 5600 and 6340 give
      // 35504000. The derived cell becomes a plain number, replacing any expression in it.
      if (col == 2) cells[4] = G8(value * EvaluateExpression(cells[3]));
      if (col == 3) cells[4] = G8(value * EvaluateExpression(cells[2]));
      if (col == 4) cells[3] = G8(value / EvaluateExpression(cells[2]));
      // A non-zero coupling sets the other rows to "0", since the model treats one layer as the
      // film. Entering zero leaves the others alone.
      if (col == 6 && value != 0) // one piezoelectric layer
        for (std::size_t r = 1; r < GridMaterials.size(); ++r)
          if (r != static_cast<std::size_t>(row)) GridMaterials[r][6] = "0";
    } catch (const std::exception&) {
      Notify();
      return;
    }
  }
  modified = true;
  Notify();
}

void TFmAcousticMat::ENameChange(const std::string& text) {
  EName.UserEdit(text);
  if (text.find(' ') == std::string::npos) return;
  Beep();
  MessageDlg("Space not allowed in the definition of the material name", mtError, {mbOK}, 0);
  // The name becomes part of two parser variable names, so spaces are removed and the rest of the
  // typed text is kept.
  std::string kept = text;
  std::erase(kept, ' ');
  EName.UserEdit(kept);
  Notify();
}

// An untouched field leaves the mark of other edits.
void TFmAcousticMat::ENameExit() {
  if (EName.Modified) modified = true;
}

void TFmAcousticMat::SetComments(std::vector<std::string> lines) {
  Memo1 = std::move(lines);
  modified = true;
}

void TFmAcousticMat::ESurfaceExit() {
  try {
    // Evaluated only to report an error at once; the value is dropped, as the sweep evaluates the
    // text again at each point.
    EvaluateExpression(ESurface.Text);
  } catch (const std::exception& e) {
    ShowParserError(e);
  }
}

void TFmAcousticMat::FrequencyExit(const TEditField& field, double& fGHz) {
  try {
    // If the evaluation throws, the assignment does not happen and the former bound stays in
    // force.
    fGHz = EvaluateExpression(field.Text);
  } catch (const std::exception& e) {
    ShowParserError(e);
  }
  UpdateStep();
}

void TFmAcousticMat::EnstepsChange() {
  std::int32_t n = 0;
  // Text that is no integer keeps the former count. The step is not refreshed here but when the
  // field is left.
  if (TryStrToInt(Ensteps.Text, n)) astep = n;
}

void TFmAcousticMat::EnstepsExit() {
  EnstepsChange();
  UpdateStep();
}

// --- the browser's windows ---

TFmAcousticMat* AcousticMaterialOf(TDocumentWindow* window) {
  // A cast across to an interface that TDocumentWindow does not derive from, so it needs the
  // run-time type; a null window gives null as well.
  auto* material = dynamic_cast<TAcousticMaterialWindow*>(window);
  return material ? &material->Material() : nullptr;
}

std::vector<std::pair<std::string, double>> AcousticMaterialParameters(const std::string& fileName) {
  std::string bytes;
  ReadMaterialFile(fileName, bytes);
  const std::vector<std::string> lines = TextLines(bytes);
  if (lines.size() < 2 || lines[0] != kFileHeader)
    throw std::runtime_error("File " + fileName + " is not a valid file");
  // The same prefixes and starting values as BCreateClick, which must stay in step with it. Only
  // the first two lines are needed, so the layers are not checked.
  return {{"E" + lines[1], kLinkedEpsStart}, {"T" + lines[1], kLinkedTandStart}};
}

void LoadAcousticMaterialWindow(const std::string& fileName) {
  // A file that cannot be read leaves no window behind.
  std::string bytes;
  // The bytes are read only as a test and then dropped; LoadFromFile reads the file again once the
  // window exists.
  ReadMaterialFile(fileName, bytes);
  TFmAcousticMat* material = AcousticMaterialOf(FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial));
  if (!material) throw std::runtime_error("no acoustic material window can be made");
  material->LoadFromFile(fileName);
  material->filename = fileName;
  if (material->FileChanged) material->FileChanged();
  // Without a sender the link is made without the closing information box, though a name already
  // in use is still reported.
  material->BCreateClick(false);
}

} // namespace quelmar
