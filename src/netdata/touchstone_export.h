// Export of the current simulation's stored results (network-data store, frequencies in GHz):
// per frequency optionally de-embedded (through the standards as networks, or referred to the
// ports by the Y-domain correction), optionally corrected by the single-mode waveguide
// calibration, as Y, Z or S (50 ohm, each port's own reference, or the TE10 wave impedance of
// the calibrated ports). Written as a Touchstone file or, for de-embedded Y, kept in
// ListCalibratedMatrices. The charts compute their traces along the same road (TExportRoad).
// Numerical failures are shown in boxes or the log and the export goes on; a failed write
// raises std::runtime_error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "netdata/deembedding.h"
#include "netdata/net_conversions.h"
#include "netdata/passivity.h"

namespace quelmar {

enum class ExportKind : std::uint8_t { Y = 0, Z = 1, S = 2 };

// State of windows and run modes the export reads, gathered by the caller.
struct ExportEnvironment {
  std::array<bool, 4> AutoDeEmb{};   // per side: automatic standard
  bool CorrectNearResonance = false; // "Correct calibration near resonance"
  // Single-mode waveguide calibration: box checked, the two port checks, the calibration
  // source's position in the store, and whether it matches the simulation's frequencies.
  bool CbCalibration = false;
  bool CalibratePort1 = false;
  bool CalibratePort2 = false;
  int IndexCalibration = -1;
  bool CalibrationOK = false;
  // An automation client, the optimizer, the adaptive sweep or the macro-model builder drives
  // the run: de-embedded Y matrices are also kept in memory.
  bool KeepCalibratedMatrices = false;
};

// Everything of the structure the road reads besides the store.
struct ExportInputs {
  DeembedSetup Setup;
  std::vector<PortReference> Ports; // the structure's ports in order
  double FillingPermittivity = 1.0; // relative permittivity of the waveguide filling
  ExportEnvironment Env;
};

// The structure as the editor and the solver settings hold it now.
ExportInputs CurrentExportInputs(const ExportEnvironment& env);

// TE10 wave impedance [ohm] of a guide of width awg [m] filled with relative permittivity eps
// at f [GHz]; below cut-off it is imaginary and the log gets a warning.
Complesso TE10WaveImpedance(double f, double awg, double eps);

// Whose conventions the road follows. The charts' road differs from the export's in three
// places: referred to the ports with the near-resonance correction only the automatic sides
// are corrected; a de-embedded scattering result is referred to the ports' own impedances
// whenever one of them is not 50 ohm; a failed connection of the standards is reported.
enum class RoadStyle { Export, Chart };

class TExportRoad {
public:
  // Kind outside 0..2 is exported as Y.
  TExportRoad(const ExportInputs& inputs, bool DeEmb, bool ToPort, bool TE10, int Kind, double awg,
              RoadStyle style = RoadStyle::Export);
  // Frequencies that can be exported: bounded by every list the road reads.
  int Count() const { return count_; }
  // Result of frequency index i (n x n, allocated here), its kind letter and the frequency
  // [GHz] to write (the calibration file's with the waveguide calibration). The stored
  // matrices are copied first, since the conversions let window events run; false when the
  // store no longer holds index i.
  bool Compute(int i, OwnedComplexMatrix& result, char& letter, double& f);
  // Compute of frequency index i alone, as the road through every frequency gives it: only that
  // point is computed, and with the resonance correction the points back to the last one it
  // takes nothing from earlier ones at. For a host that reads one frequency at a time.
  bool ComputeOne(int i, OwnedComplexMatrix& result, char& letter, double& f);
  // How many points this road has computed.
  int Computed() const { return computed_; }
  // The last point computed has no result: its ports were to be referred to the TE10 wave
  // impedance of a guide that has none there (no positive width or frequency); the log says so.
  bool Skipped() const { return skipped_; }
  // The last point computed went through the de-embedding with a conversion or connection whose
  // matrix could not be inverted: its numbers are what the failed inversion left, no result.
  bool Failed() const { return failed_; }
  // The last point computed went through the de-embedding with an admittance (of the structure,
  // a standard, or the de-embedded result) whose real or imaginary part is beyond the
  // conversions' AdmittanceClipLimit: that part's size [S], 0 when none. Its numbers are the
  // de-embedding of the clipped value, not of the results.
  double Clipped() const { return clipped_; }
  // The impedance [ohm] each port of the last S result is referred to (empty for Y and Z).
  const std::vector<Complesso>& References() const { return refs_; }
  // Whether de-embedded Y results go to ListCalibratedMatrices.
  bool keepY = false;

private:
  // Copies of what one frequency reads from the store.
  struct Point {
    double f = 0;
    OwnedComplexMatrix Y;
    std::array<OwnedComplexMatrix, 4> Ystd;
    double fCal = 0;
    OwnedComplexMatrix Ycal;
  };
  bool Snapshot(int i, Point& p) const;
  void DeembedRoad(Point& p, OwnedComplexMatrix& result, char& letter, double& f);
  void RawRoad(Point& p, OwnedComplexMatrix& result, char& letter, double& f);
  void ApplyCalibration(const Point& p, OwnedComplexMatrix& S, double& f);
  void NoteReferences(const std::vector<PortReference>& ports);
  bool TE10Reference(double f, Complesso& zte);

  ExportInputs in_;
  bool deEmb_, toPort_, te10_;
  ExportKind kind_;
  double awg_;
  int n_;
  RoadStyle style_;
  bool wg_ = false;
  bool skipped_ = false;
  bool failed_ = false;
  double clipped_ = 0;
  int count_ = 0;
  int computed_ = 0;
  ResonanceCorrectionState state_;
  std::vector<Complesso> refs_;
};

// The largest singular value of the de-embedded S (50 ohm) of every frequency the road through the
// standards gives for `inputs`, as ExportTouchstone de-embeds them, without the waveguide
// calibration. With a passive structure between the reference planes none is above 1 (within
// PassivityTolerance, netdata/passivity.h): one above says the standards do not fit it.
// NaN for a frequency whose de-embedding could not be computed (TExportRoad::Failed), or whose
// de-embedded S has no admittance matrix (the Y the run exports).
std::vector<double> DeembeddedSingularValues(const ExportInputs& inputs);
// For the same frequencies, the port of each de-embedded Y with a negative conductance
// (NegativeConductance, netdata/passivity.h; port -1: none, or no Y).
std::vector<TNegativeConductance> DeembeddedNegativeConductances(const ExportInputs& inputs);
// For the same frequencies, the admittance part each de-embedding clipped (TExportRoad::Clipped;
// 0: none).
std::vector<double> DeembeddedClippedAdmittances(const ExportInputs& inputs);

// Exports every exportable frequency; Kind 0 Y, 1 Z, 2 S. FileName is used only with
// WriteFile (the first point creates the file, the others are appended). An S file's option
// line states the resistance its values are referred to; where the ports are referred to
// different, complex or frequency-dependent impedances, which one option line cannot state,
// the values stay referred to each port's own and the log says so. True when the file was
// written; false without WriteFile, and when there was nothing to write (withheld de-embedded
// results, which the log names, or no frequency to export): a file of that name stays as it was.
bool ExportTouchstone(const std::string& FileName, bool DeEmb, bool ToPort, bool TE10, int Kind, double awg,
                      bool WriteFile, const ExportInputs& inputs);
bool ExportTouchstone(const std::string& FileName, bool DeEmb, bool ToPort, bool TE10, int Kind, double awg,
                      bool WriteFile, const ExportEnvironment& env);

} // namespace quelmar
