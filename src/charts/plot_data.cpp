/*
 * Computes the points of one chart trace and gathers the messages it raises. ComputeTrace chooses
 * the data source, and the two matrix sources walk their frequencies, bring each matrix to the
 * kind the measurement needs and hand it to a PointMaker. That object appends the points and, for
 * a time-domain trace, replaces them in Finish, so Finish has to come after the last Add. The
 * antenna pattern takes its own path, with angles instead of frequencies. Messages collect in the
 * result and are shown separately by ShowTraceMessages.
 */
#include "charts/plot_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numbers>
#include <string>
#include <utility>

#include "charts/far_field.h"
#include "charts/measurements.h"
#include "charts/small_matrix_kernels.h"
#include "charts/time_domain.h"
#include "layout/state.h"
#include "netdata/net_conversions.h"
#include "netdata/net_reports.h"
#include "netdata/network_store.h"
#include "netdata/waveguide_window.h"
#include "numerics/physical_constants.h"
#include "numerics/scalar_helpers.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/export_environment.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Reference impedance for turning stored Y matrices into S; the current simulation gets its
// working matrices from TExportRoad instead.
constexpr Complesso Zref50{50.0, 0.0};
const std::string NumericalError = "Unable to complete the network parameter calculation; numerical error";

// While alive, the boxes of the network routines become messages of the result.
class NetBoxCapture {
public:
  // Both hooks hold a reference to the vector, so it must outlive this object. The previous hooks
  // are kept for the destructor to put back.
  explicit NetBoxCapture(std::vector<TraceMessage>& messages) {
    oldError_ = SetNetErrorBoxHook([&messages](const std::string& t) {
      messages.push_back({TraceMessageKind::Error, t, false});
    });
    oldWarning_ = SetNetWarningBoxHook([&messages](const std::string& t) {
      messages.push_back({TraceMessageKind::Warning, t, false});
    });
  }
  // Runs on every way out of the scope, exceptions included, so no hook is left pointing at a
  // vector that is gone.
  ~NetBoxCapture() {
    SetNetErrorBoxHook(std::move(oldError_));
    SetNetWarningBoxHook(std::move(oldWarning_));
  }
  // A copy would put the old hooks back a second time.
  NetBoxCapture(const NetBoxCapture&) = delete;
  NetBoxCapture& operator=(const NetBoxCapture&) = delete;

private:
  std::function<void(const std::string&)> oldError_, oldWarning_;
};

// Turns the working matrix of each frequency into the trace's point (and time samples).
class PointMaker {
public:
  // Keeps references to the request's setup, the environment and the result, so all three must
  // outlive the maker. Custom measurements are numbered from FirstCustomMeasurement, which maps to
  // entry 0 of the list; an index past its end leaves customLine_ empty.
  PointMaker(const TraceRequest& request, const TraceEnvironment& env, TraceResult& out)
      : s_(request.Setup), env_(env), out_(out) {
    ports_ = {s_.TPort, s_.FPort, s_.TPortb, s_.FPortb};
    if (s_.TMatrix >= FirstCustomMeasurement) {
      const auto k = static_cast<std::size_t>(s_.TMatrix - FirstCustomMeasurement);
      if (env.CustomMeasurements && k < env.CustomMeasurements->size())
        customLine_ = (*env.CustomMeasurements)[k];
    }
  }

  // Whether the ports the measurement reads exist in an n-port.
  bool PortsFit(int n) const {
    // All four indices are tested whatever the measurement. With n = 2 the valid values are 0 and
    // 1, so a choice of -1 fails here before it can index a matrix.
    for (int p : {ports_.To, ports_.From, ports_.To2, ports_.From2})
      if (p < 0 || p >= n) return false;
    return true;
  }

  // False when the recomputation must end here (a custom expression failed).
  bool Add(PComplexMatrix M, int n, double f) {
    const int meas = s_.TMatrix;
    if (meas == MeasGroupDelay) {
      // The first matrix only primes the comparison, so a group delay has one point fewer than its
      // frequencies: 1, 2 and 3 GHz give points at 2 and 3.
      if (havePrev_) {
        const double v = GroupDelayStep(M, prev_.Get(), f, fp_, ports_.To, ports_.From);
        Push(f, s_.dB ? 20 * SafeLog10Abs(v) : v);
      }
      // The elements are copied because the caller may reuse the storage behind M for its next
      // frequency, as StoredSource does.
      if (prev_.Rows() != n) prev_ = OwnedComplexMatrix(n, n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          prev_[i][j] = M[i][j];
      fp_ = f;
      havePrev_ = true;
    } else if (meas >= FirstCustomMeasurement) {
      try {
        // Thrown so that a missing parser takes the same route to the user as an expression that
        // fails.
        if (!env_.MeasurementParser) throw std::runtime_error("no measurement parser");
        Push(f, CustomMeasurementValue(*env_.MeasurementParser, customLine_, M, n, s_.dB));
      } catch (const std::exception& e) {
        out_.Messages.push_back({TraceMessageKind::Error,
                                 "Error in parsing custom measurement " + customLine_ + ":" + e.what(),
                                 false});
        return false;
      }
    } else {
      Push(f, MeasurementValue(meas, M, n, ports_, s_.kindPlot, s_.dB));
    }
    // The transform works on the complex element itself, not on the value just pushed. Both lists
    // grow together, so sample i belongs to frequency i.
    if (s_.timedomain) {
      samples_.push_back(M[ports_.To][ports_.From]);
      freqs_.push_back(f);
    }
    return true;
  }

  // After the last frequency: the time-domain response replaces the frequency points.
  void Finish(const std::string& betaText) {
    if (!s_.timedomain) return;
    // Add has already pushed frequency points; they must go before the time samples take their
    // place.
    out_.X.clear();
    out_.Y.clear();
    TimeDomainSettings td;
    td.NumPoints = s_.numTimePointsStr;
    td.FromTime = s_.FromtimeStr;
    td.ToTime = s_.toTimeStr;
    td.Beta = betaText;
    td.Stimulus = s_.StimulusStr;
    td.Kaiser = s_.useKB;
    td.ViewStimulus = s_.viewStimulus;
    td.Part = s_.kindPlot;
    td.dB = s_.dB;
    TimeDomainResponse(samples_, freqs_, td, out_.X, out_.Y);
  }

private:
  // A group delay can be negative, and SafeLog10 maps non-positive arguments to -1e100, so the dB
  // value is taken from the magnitude.
  static double SafeLog10Abs(double v) { return SafeLog10(std::abs(v)); }
  void Push(double x, double y) {
    out_.X.push_back(x);
    out_.Y.push_back(y);
  }

  const TIndexSetup& s_;
  const TraceEnvironment& env_;
  TraceResult& out_;
  MeasurementPorts ports_;
  std::string customLine_;
  OwnedComplexMatrix prev_;
  // Meaningful only while havePrev_ is true, as is prev_.
  double fp_ = 0;
  bool havePrev_ = false;
  std::vector<Complesso> samples_;
  std::vector<double> freqs_;
};

void GroupDelayNeedsTwo(TraceResult& out) {
  out.Messages.push_back({TraceMessageKind::Error,
                          "At least 2 frequency points are needed in order to display the Group Delay",
                          false});
}

void CurrentSimulation(const TraceRequest& rq, const TraceEnvironment& env, TraceResult& out) {
  const TIndexSetup& s = rq.Setup;
  const ExportEnvironment& ex = env.Export;
  const ExportInputs inputs = env.Inputs ? env.Inputs(ex) : CurrentExportInputs(ex);
  const int n = inputs.Setup.n;
  // Only a warning: the trace is still computed after it.
  if (n == 2 && ex.CbCalibration && (ex.CalibratePort1 || ex.CalibratePort2) && !ex.CalibrationOK)
    out.Messages.push_back(
        {TraceMessageKind::Warning,
         "The user required waveguide calibration cannot be performed: calibration data are "
         "not calculated at the same frequency points of the current e.m. simulation",
         false});
  PointMaker maker(rq, env, out);
  if (!maker.PortsFit(n)) return;
  try {
    TExportRoad road(inputs, DeembeddingDrawn(s.deembed, inputs), s.deembedToPort, rq.TE10,
                     WorkingKind(s.TMatrix), env.awg, RoadStyle::Chart);
    const int N = road.Count();
    if (N == 1) out.PointsVisible = true;
    // Checked before the loop, since a single frequency would give an empty trace without telling
    // why.
    if (s.TMatrix == MeasGroupDelay && N == 1) return GroupDelayNeedsTwo(out);
    for (int i = 0; i < N; ++i) {
      OwnedComplexMatrix working;
      char letter = 'Y';
      double f = 0;
      if (!road.Compute(i, working, letter, f)) break; // the results went meanwhile
      // A skipped frequency adds no point and does not become the previous one. If 2 GHz is
      // skipped between 1 and 3, the group delay at 3 is taken over the whole 2 GHz step.
      if (road.Skipped()) continue;
      if (!maker.Add(working.Get(), n, f)) return;
    }
    maker.Finish(rq.BetaText);
  } catch (const std::exception& e) {
    out.Messages.push_back({TraceMessageKind::Error, NumericalError + "; " + e.what(), false});
  }
}

void StoredSource(const TraceRequest& rq, const TraceEnvironment& env, const MatrixList& matrices,
                  const std::vector<double>& freqs, int n, TraceResult& out) {
  const TIndexSetup& s = rq.Setup;
  // Matrices and frequencies are paired by index, so the shorter list sets the number of points.
  const std::size_t count = std::min(matrices.size(), freqs.size());
  if (count == 1) out.PointsVisible = true;
  if (s.TMatrix == MeasGroupDelay && count == 1) return GroupDelayNeedsTwo(out);
  PointMaker maker(rq, env, out);
  if (n < 1 || !maker.PortsFit(n)) return;
  std::string fileErrorText;
  try {
    const int kind = WorkingKind(s.TMatrix);
    // One buffer serves all frequencies; each conversion overwrites the last.
    OwnedComplexMatrix work(n, n);
    SmallMatrixWork kernels;
    for (std::size_t i = 0; i < count; ++i) {
      const OwnedComplexMatrix& Y = matrices[i];
      if (Y.Rows() < n || Y.Cols() < n) continue; // not a matrix of this data set's size
      PComplexMatrix M = Y.Get();                 // Y and Q read the stored matrix in place
      if (kind == 1) {
        std::uint8_t err = 0;
        kernels.Inverse(work.Get(), Y.Get(), n, err);
        // Each failure overwrites the text of the one before, so many failing frequencies end in
        // one message after the loop.
        if (err != 0) fileErrorText = "Error while converting Y matrix to Z matrix: " + MatrixErrorText(err);
        M = work.Get();
      } else if (kind == 2) {
        kernels.YToS(work.Get(), Y.Get(), n, Zref50);
        M = work.Get();
      }
      // Leaves the loop only, so Finish still runs on the samples gathered before a custom
      // expression failed.
      if (!maker.Add(M, n, freqs[i])) break;
    }
    maker.Finish(rq.BetaText);
  } catch (const std::exception&) {
    out.Messages.push_back({TraceMessageKind::Error, NumericalError, true});
  }
  if (!fileErrorText.empty()) out.Messages.push_back({TraceMessageKind::Error, fileErrorText, true});
}

void AntennaPattern(const TraceRequest& rq, TraceResult& out) {
  const TIndexSetup& s = rq.Setup;
  // The structure, its sense layer and its currents as the last run solved them.
  const TSolvedRun run = StoredSolvedRun();
  if (!run->SenseLayerOn) {
    out.Messages.push_back(
        {TraceMessageKind::Information,
         "A sense Layer (menu Actions/Add Sense Layer) is needed in order to have this plot "
         "available",
         false});
    return;
  }
  double fsel = 0;
  if (!TryStrToFloat(rq.FrequencyText, fsel)) return; // no frequency chosen: nothing to plot
  try {
    const double omega = AngularFrequencyOfGHz(fsel); // [rad/s]
    // These fields are expressions typed by the user; evaluating them inside the try turns an
    // error into a message.
    const double V = EvaluateExpression(s.VoltageStr);
    const double r = EvaluateExpression(s.DistanceStr);
    // The wave number follows FAsymp when AsymptoticAvailable is set, while omega always follows
    // the selected frequency.
    const double K0 = run->AsymptoticAvailable ? K0PerGHz * run->FAsymp : K0PerGHz * fsel; // [rad/m]
    const double angle = EvaluateExpression(s.AngleStr);
    const SenseLayerCells cells = SenseLayerOf(run, rq.FrequencyIndex, s.TPort, s.exciteMultiPort, V);
    std::vector<FarField> fields;
    const std::vector<double> angles =
        AntennaSweep(s.AntennaMes, angle, r, K0, run->SenseLayerResistivity, omega, cells, fields);
    for (std::size_t i = 0; i < angles.size(); ++i) {
      // Sweeps 0 and 2 plot the theta component of the field, the others the phi component.
      const Complesso E = (s.AntennaMes == 0 || s.AntennaMes == 2) ? fields[i].Etheta : fields[i].Ephi;
      // The sweep works in radians and the axis in degrees: pi/2 is plotted at 90.
      out.X.push_back(angles[i] * 180 / std::numbers::pi);
      out.Y.push_back(PartValue(E, s.kindPlot, s.dB));
    }
  } catch (const std::exception& e) {
    out.Messages.push_back({TraceMessageKind::Error, NumericalError + "; " + e.what(), false});
  }
}

} // namespace

// The default covers S itself, group delay, phase difference, losses, VSWR and the custom
// measurements, whose ReS and ImS variables are filled from this matrix. Q needs Y because it is
// formed from the port's own admittance.
int WorkingKind(int measurement) {
  switch (measurement) {
  case MeasY:
  case MeasQ:
  case MeasAntenna:
    return 0;
  case MeasZ:
    return 1;
  default:
    return 2;
  }
}

std::function<MacroModelSource()> ChartsMacroModel;

// Leaves CustomMeasurements and MeasurementParser null, so a caller that draws custom measurements
// has to set both. Inputs stays empty too, which selects CurrentExportInputs.
TraceEnvironment ProjectTraceEnvironment() {
  TraceEnvironment env;
  env.Export = ProjectExportEnvironment();
  env.awg = FmWaveguide.awg;
  if (ChartsMacroModel) env.MacroModel = ChartsMacroModel();
  return env;
}

// The order of the branches matters: with results available, an antenna measurement is taken
// first, whatever its source. When no branch applies, the result comes back empty and without a
// message.
TraceResult ComputeTrace(const TraceRequest& request, const TraceEnvironment& env) {
  TraceResult out;
  NetBoxCapture capture(out.Messages);
  const TIndexSetup& s = request.Setup;
  if (s.TMatrix == MeasAntenna && ProjectResults.ResultsAvailable) {
    AntennaPattern(request, out);
  } else if (s.source == 0 && ProjectResults.ResultsAvailable && !s.useMacroModel) {
    CurrentSimulation(request, env, out);
  } else if (s.source >= 1) {
    // Source 0 is the project itself, so external data sets count from 1: source 1 reads
    // ExtDataSources[0]. A number past the end of the list gives an empty trace.
    const auto k = static_cast<std::size_t>(s.source - 1);
    if (k < ExtDataSources.size())
      StoredSource(request, env, ExtDataSources[k].Matrices, ExtDataSources[k].Frequencies,
                   ExtDataSources[k].PortCount, out);
  } else if (s.source == 0 && s.useMacroModel && env.MacroModel.Available) {
    const MacroModelSource& mm = env.MacroModel;
    // Has to run before the lists are read, as it refreshes them.
    if (mm.Fill) mm.Fill();
    if (mm.Matrices && mm.Frequencies)
      StoredSource(request, env, *mm.Matrices, *mm.Frequencies, mm.Ports, out);
  }
  return out;
}

void ShowTraceMessages(const std::vector<TraceMessage>& messages) {
  for (const TraceMessage& m : messages) {
    if (m.Beep) Beep(BeepKind::Warning);
    // Whatever is neither an error nor a warning is shown as information.
    const TMsgDlgType type = m.Kind == TraceMessageKind::Error     ? mtError
                             : m.Kind == TraceMessageKind::Warning ? mtWarning
                                                                   : mtInformation;
    MessageDlg(m.Text, type, {mbOK}, 0);
  }
}

} // namespace quelmar
