#include "design/acoustic_material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "design_fixture.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_import.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "scikit_rf.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

std::string Exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// A lossless grid row: name, density, velocity, impedance, kt^2, thickness, eps_r, tand.
TAcousticRow Row(const char* name, double rho, double v, double Z, double kt2, double d, double epsr = 1,
                 double tand = 0) {
  return {"", name, Exact(rho), Exact(v), Exact(Z), "0", Exact(kt2), Exact(d), Exact(epsr), Exact(tand)};
}

// Material windows of the data browser without a screen, in a fresh folder (analyses write their
// files beside the material's file name), with an empty store.
class AcousticMaterialTest : public DesignTest {
protected:
  void SetUp() override {
    DesignTest::SetUp();
    CreateResultLists();
    // Other tests of this program leave their data sources in the browser.
    FmDataBrowser.RemoveAllGraphics();
    FmDataBrowser.RemoveAllDataSources();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::AcousticMaterial, [](TDocumentKind) {
      return std::make_unique<TAcousticMaterialDocument>();
    });
    old_ = fs::current_path();
    dir = scratch.Dir();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old_);
    FmDataBrowser.RemoveAllGraphics();
    FmDataBrowser.RemoveAllDataSources();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::AcousticMaterial, nullptr);
    CreateResultLists();
    DesignTest::TearDown();
  }
  static TFmAcousticMat& NewMaterial() {
    return *AcousticMaterialOf(FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial));
  }
  static double Var(const std::string& name) {
    ExprParser.SetExpression(name);
    return ExprParser.GetValue();
  }
  TempFolder scratch;
  fs::path dir, old_;
};

// Hand-derived cases of the stack model, all lossless (so k = omega / v, c = v and every layer
// impedance is real, Z = the grid's impedance column), at f = 1.5 GHz:
// - A quarter-wave layer (d = v / 4f, theta = k d = pi / 2, tan theta -> infinity) turns a load
//   ZL into Z0 (ZL + j Z0 t) / (Z0 + j ZL t) -> Z0^2 / ZL.
// - A piezoelectric layer of d = v / 4f has phi = k d / 2 = pi / 4: cos^2 phi = 1/2,
//   sin 2 phi = 1, cos 2 phi = 0, tan(phi) / phi = 4 / pi, so with s = zT + zB
//     N = s / 2 + j,  D = j (1 + zT zB),
//     F = 1 / (1 - K (4 / pi) N / D),  K = kt^2 / (kt^2 + 1),  eps = eps_r (F - j tand).
// Case "electrodes": electrode / piezo / electrode with electrode impedance Ze = sqrt(427 Zp):
//   zT = zB = Ze^2 / (427 Zp) = 1, N / D = (1 + j) / (2 j) = (1 - j) / 2, so the model's
//   result must be eps_r (1 / (1 - (2K / pi)(1 - j)) - j tand).
// Case "piezo on top": piezo / A / B, both quarter-wave: ZT stays 427 (zT = 427 / Zp) and the
//   bottom side transforms from the air below B upwards: Z(B) = ZB^2 / 427, then
//   Z(A) = ZA^2 427 / ZB^2, so zB = 427 ZA^2 / (ZB^2 Zp). The reversed order would give
//   ZB^2 427 / ZA^2 instead, 1e8 times off with ZA = 1e6, ZB = 1e4.
TEST_F(AcousticMaterialTest, StackMatchesTheClosedFormOfQuarterWaveCases) {
  const double f = 1.5, vp = 6340, ve = 3200;
  const double dp = vp / (4 * f * 1e9), de = ve / (4 * f * 1e9);
  const double pi = std::numbers::pi;
  const cplx j(0, 1);
  auto closedForm = [&](double zT, double zB, double kt2, double epsr, double tand) {
    const double K = kt2 / (kt2 + 1);
    const cplx N = (zT + zB) / 2 + j, D = j * (1 + zT * zB);
    return epsr * (1.0 / (1.0 - K * (4 / pi) * N / D) - j * tand);
  };
  struct Case {
    const char* name;
    TAcousticGrid grid;
    int piezo;
    cplx expected;
  };
  const double Zp1 = 3.55e7, Ze = std::sqrt(427 * Zp1);
  const double Zp2 = 4.27e6, ZA = 1e6, ZB = 1e4;
  const Case cases[] = {
      {"electrodes",
       {{},
        Row("Au", 1, ve, Ze, 0, de),
        Row("ZnO", 1, vp, Zp1, 0.5, dp, 8.8, 0.01),
        Row("Au", 1, ve, Ze, 0, de)},
       2,
       closedForm(1, 1, 0.5, 8.8, 0.01)},
      {"piezo on top",
       {{}, Row("AlN", 1, vp, Zp2, 0.2, dp, 9.5), Row("A", 1, ve, ZA, 0, de), Row("B", 1, ve, ZB, 0, de)},
       1,
       closedForm(427 / Zp2, 427 * ZA * ZA / (ZB * ZB * Zp2), 0.2, 9.5, 0)},
  };
  for (const Case& c : cases) {
    std::string error;
    const cplx eps = AcousticStackImpedance(c.grid, f, c.piezo, error);
    ASSERT_EQ(error, "") << c.name;
    EXPECT_NEAR(eps.real(), c.expected.real(), 1e-9 * std::abs(c.expected)) << c.name;
    EXPECT_NEAR(eps.imag(), c.expected.imag(), 1e-9 * std::abs(c.expected)) << c.name;
    EXPECT_EQ(Var("f"), 1.5e9) << c.name; // the cells saw the frequency in Hz
  }
}

// The default window: ZnO between gold electrodes, linked, then updated as a run does.
TEST_F(AcousticMaterialTest, LinkedVariablesFollowEveryFrequencyOfTheRun) {
  TFmAcousticMat& m = NewMaterial();
  EXPECT_EQ(m.Caption, "Acoustic Material/Analysis 1");
  EXPECT_EQ(m.Labstep, "Step 0.01 GHz");
  m.BCreateClick(true);
  EXPECT_EQ(m.indexofPiezoLayer, 2);
  EXPECT_EQ(m.EEps, "EZnO_FBAR");
  EXPECT_EQ(m.ETand, "TZnO_FBAR");
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0], "Parameters EZnO_FBAR and TZnO_FBAR have been created; you can use those "
                                 "symbols  in any material definition of the EM analysis in order to link "
                                 "acoustic and EM analyses ");
  // A project variable in a cell.
  ExprParser.SetVar("tZnO", 1.2e-6);
  m.GridMaterialsSetEditText(7, 2, "tZnO");
  for (double f : {1.2, 1.5, 1.8}) {
    FmDataBrowser.UpdateAcousticMaterials(f);
    std::string error;
    const cplx eps = AcousticStackImpedance(m.GridMaterials, f, 2, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Var("EZnO_FBAR"), eps.real()) << f;
    EXPECT_EQ(Var("TZnO_FBAR"), -eps.imag() / eps.real()) << f;
    EXPECT_TRUE(std::isfinite(eps.real()) && eps.real() != 8.8) << f;
  }
  const double last = Var("EZnO_FBAR");

  // A second material of the same name links nothing, and its updates write nothing.
  TFmAcousticMat& twin = NewMaterial();
  twin.BCreateClick(true);
  EXPECT_EQ(dialogs_.Texts().back(),
            "Variable EZnO_FBAR already exists; change the name of the present Material");
  EXPECT_EQ(twin.varEps, "");
  twin.UpdateVariable(1.2);
  EXPECT_EQ(Var("EZnO_FBAR"), last);

  // A cell that does not evaluate: the run is told, the variables keep their values.
  m.GridMaterials[1][2] = "undefinedName";
  FmEvents.ClearWindow1Click();
  EXPECT_THROW(FmDataBrowser.UpdateAcousticMaterials(1.3), std::runtime_error);
  EXPECT_EQ(Var("EZnO_FBAR"), last);
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
  EXPECT_EQ(FmEvents.Memo1.Lines[0].rfind(
                "Warning: Evaluation of properties of material ZnO_FBAR raised error ", 0),
            0u);

  // Deleting the window takes its variables out of the parser.
  FmDataBrowser.Selected = FmDataBrowser.NodeOf(FmDataBrowser.First(TDocumentKind::AcousticMaterial));
  FmDataBrowser.DeleteGraph1Click();
  EXPECT_FALSE(ExprParser.VariableExists("EZnO_FBAR"));
  EXPECT_FALSE(ExprParser.VariableExists("TZnO_FBAR"));
}

TEST_F(AcousticMaterialTest, AnalysisStoresTheCapacitorAndWritesAY2pFileTheReadersTakeBack) {
  TFmAcousticMat& m = NewMaterial();
  m.EStartF.UserEdit("1.4");
  m.EStartFExit();
  m.EStopf.UserEdit("1.6");
  m.EStopfExit();
  m.Ensteps.UserEdit("3");
  m.EnstepsExit();
  EXPECT_EQ(m.Labstep, "Step 0.1 GHz");
  m.BAnalyzeClick();
  ASSERT_EQ(DataSourceNames(), std::vector<std::string>({"ZNO.Y2P"}));
  EXPECT_EQ(dialogs_.Texts().back(),
            "Results have been exported in file ZnO.y2p and are available in the data "
            "source folder as well as in any 2D Chart ");
  EXPECT_EQ(FmDataBrowser.SourceNames(), std::vector<std::string>({"ZnO.y2p"}));
  ASSERT_EQ(ExtDataSources[0].Frequencies.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const double f = ExtDataSources[0].Frequencies[i];
    EXPECT_NEAR(f, 1.4 + 0.1 * static_cast<double>(i), 1e-12);
    std::string error;
    const cplx eps = AcousticStackImpedance(m.GridMaterials, f, 2, error);
    const cplx Y = cplx(0, f * 6283185307.179586) * 8.854e-12 * 2.025e-9 / 1.2e-6 * eps;
    const auto& M = ExtDataSources[0].Matrices[i];
    EXPECT_EQ(M[0][0].Re, Y.real());
    EXPECT_EQ(M[1][1].Im, Y.imag());
    EXPECT_EQ(M[0][1].Re, -Y.real());
    EXPECT_EQ(M[1][0].Im, -Y.imag());
  }
  // Our own Touchstone reader takes the file back as a second source with the same matrices.
  std::string error;
  LoadNetMatrixFromFile((dir / "ZnO.y2p").string(), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(ExtDataSources.size(), 2u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(ExtDataSources[1].Frequencies[i], ExtDataSources[0].Frequencies[i], 1e-12);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        const Complesso a = ExtDataSources[0].Matrices[i][r][c], b = ExtDataSources[1].Matrices[i][r][c];
        const double scale = std::hypot(a.Re, a.Im);
        EXPECT_NEAR(b.Re, a.Re, 1e-13 * scale);
        EXPECT_NEAR(b.Im, a.Im, 1e-13 * scale);
      }
  }
  // A second analysis does not overwrite the first file.
  m.BAnalyzeClick();
  EXPECT_EQ(ExtDataSources.back().FileName, "ZNO1.Y2P");
  EXPECT_TRUE(FileExists((dir / "ZnO1.y2p").string()));

  if (!scikit_rf::Present()) GTEST_SKIP() << "python3-scikit-rf is not installed";
  scikit_rf::ReadBack read;
  ASSERT_TRUE(scikit_rf::Read((dir / "ZnO.y2p").string(), read));
  EXPECT_EQ(read.parameter, "y");
  ASSERT_EQ(read.freqs.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(read.freqs[i], ExtDataSources[0].Frequencies[i] * 1e9, 1e-3);
    const Complesso y = ExtDataSources[0].Matrices[i][0][1];
    EXPECT_NEAR(read.matrices[i][1].real(), y.Re, 1e-12 * std::hypot(y.Re, y.Im));
    EXPECT_NEAR(read.matrices[i][1].imag(), y.Im, 1e-12 * std::hypot(y.Re, y.Im));
  }
}

TEST_F(AcousticMaterialTest, AnalysisWithoutAPiezoelectricLayerOrPointsStoresNothing) {
  TFmAcousticMat& m = NewMaterial();
  m.Ensteps.UserEdit("0");
  m.EnstepsExit();
  m.BAnalyzeClick();
  m.Ensteps.UserEdit("2");
  m.EnstepsExit();
  m.GridMaterialsSetEditText(6, 2, "0");
  m.BAnalyzeClick();
  EXPECT_TRUE(ExtDataSources.empty());
  ASSERT_EQ(dialogs_.Texts().size(), 2u);
  EXPECT_EQ(dialogs_.Texts()[0], "Evaluation aborted: The number of points must be at least 1");
  EXPECT_EQ(dialogs_.Texts()[1],
            "Warning: one material MUST be piezoelectric (electromechanical coupling <>0) or "
            "the solver is not able to link Mechanical and EM models");
  EXPECT_TRUE(m.BAnalyzeEnabled);
}

TEST_F(AcousticMaterialTest, AmtFileRoundTripsAndBadFilesAreRefused) {
  TFmAcousticMat& m = NewMaterial();
  m.ENameChange("AlN_SMR");
  m.ESurface.UserEdit("S0*2");
  m.BAddClick();
  m.GridMaterialsSetEditText(1, 4, "Mo");
  m.SetComments({"first remark", "", "last remark"});
  const std::string file = (dir / "alN.amt").string();
  m.SaveToFile(file);

  TFmAcousticMat back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.GridMaterials, m.GridMaterials);
  EXPECT_EQ(back.EName.Text, "AlN_SMR");
  EXPECT_EQ(back.ESurface.Text, "S0*2");
  EXPECT_EQ(back.Memo1, m.Memo1);
  EXPECT_FALSE(back.modified);
  EXPECT_TRUE(dialogs_.Texts().empty());

  const std::string head = "Acoustic Material properties; File ver. 1.0\r\nM\r\n1e-9\r\n";
  const std::string layer = "Au\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n\r\n";
  struct Bad {
    const char* what;
    std::string text;
  } bad[] = {{"other header", "Acoustic Material properties; File ver. 2.0\r\nM\r\n1e-9\r\n2\r\n" + layer},
             {"no row count", head},
             {"row count not a number", head + "two\r\n" + layer},
             {"no layer announced", head + "1\r\n"},
             {"an absurd layer count", head + "2000000000\r\n" + layer}};
  for (const Bad& b : bad) {
    std::ofstream(dir / "bad.amt", std::ios::binary) << b.text;
    dialogs_.Clear();
    back.LoadFromFile((dir / "bad.amt").string());
    EXPECT_EQ(dialogs_.Texts(),
              std::vector<std::string>({"File " + (dir / "bad.amt").string() + " is not a valid file"}))
        << b.what;
    EXPECT_EQ(back.GridMaterials, m.GridMaterials) << b.what;
  }
  // One layer fewer than announced: the error, the missing row left as it was.
  std::ofstream(dir / "short.amt", std::ios::binary) << head + "5\r\n" + layer + layer + layer;
  dialogs_.Clear();
  back.LoadFromFile((dir / "short.amt").string());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>({"File " + (dir / "short.amt").string() +
                                                        " may have errors; unmatched number of layers"}));
  ASSERT_EQ(back.GridMaterials.size(), 5u);
  EXPECT_EQ(back.GridMaterials[3][1], "Au");
  EXPECT_EQ(back.GridMaterials[4], m.GridMaterials[4]);
  EXPECT_THROW(back.LoadFromFile((dir / "missing.amt").string()), std::runtime_error);
  // A file larger than a material file may be is refused before it is read, naming it (a project
  // may name any file; sparse, so that it takes no disk).
  const TAcousticGrid before = back.GridMaterials;
  const std::string huge = (dir / "huge.amt").string();
  std::ofstream(huge, std::ios::binary) << head + "2\r\n" + layer;
  std::filesystem::resize_file(huge, kMaxAcousticMaterialBytes + 1);
  try {
    back.LoadFromFile(huge);
    ADD_FAILURE() << "a file beyond the bound was read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "The acoustic material file " + huge +
                                         " is larger than a material file may be (16 MB): it is not opened");
  }
  EXPECT_EQ(back.GridMaterials, before);
}

// Save under the default name asks once for a name; a cancelled dialog ends the save.
TEST_F(AcousticMaterialTest, SaveUnderTheDefaultNameAsksOnceAndCancelEndsIt) {
  TFmAcousticMat& m = NewMaterial();
  m.modified = true;
  int asked = 0;
  std::optional<std::string> answer;
  m.SaveChooser = [&](const std::string& initial) {
    EXPECT_EQ(initial, "ZnO.amt");
    ++asked;
    return answer;
  };
  m.Save1Click();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(m.modified);
  EXPECT_FALSE(FileExists("ZnO.amt"));
  // The default name chosen again is saved, once.
  answer = "ZnO.amt";
  m.Save1Click();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(FileExists("ZnO.amt"));
  EXPECT_FALSE(m.modified);
  EXPECT_EQ(m.Caption, "ZnO.amt");
  // A material with its own file is saved there without a dialog.
  answer = "own.amt";
  m.SaveAs1Click();
  EXPECT_EQ(m.Caption, "Material own.amt");
  m.modified = true;
  m.Save1Click();
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(m.modified);
}

TEST_F(AcousticMaterialTest, GridEditsKeepImpedanceAndOnePiezoLayerAndTheLastRow) {
  TFmAcousticMat& m = NewMaterial();
  m.GridMaterialsSetEditText(3, 1, "3000");
  m.GridMaterialsSetEditText(2, 1, "1000");
  EXPECT_EQ(m.GridMaterials[1][4], "3000000");
  m.GridMaterialsSetEditText(4, 1, "6e6");
  EXPECT_EQ(m.GridMaterials[1][3], "6000");
  m.GridMaterialsSetEditText(6, 3, "0.01");
  EXPECT_EQ(m.GridMaterials[2][6], "0");
  EXPECT_EQ(m.FindPiezoLayer(), 3);
  m.modified = false;
  m.GridMaterialsSetEditText(2, 1, "1000*"); // still being typed
  EXPECT_EQ(m.GridMaterials[1][4], "6e6");
  EXPECT_FALSE(m.modified);

  m.ENameChange("Zn O");
  EXPECT_EQ(m.EName.Text, "ZnO");
  EXPECT_EQ(dialogs_.Texts().back(), "Space not allowed in the definition of the material name");

  // Every layer selected: refused before any question; one row of three goes after OK.
  dialogs_.Clear();
  m.BDeleteClick(1, 3);
  EXPECT_EQ(m.GridMaterials.size(), 4u);
  EXPECT_EQ(dialogs_.Texts().size(), 1u);
  dialogs_.QueueAnswer(mrOk);
  m.BDeleteClick(1, 1);
  ASSERT_EQ(m.GridMaterials.size(), 3u);
  EXPECT_EQ(m.GridMaterials[1][0], "Layer 1");
  EXPECT_EQ(m.GridMaterials[1][1], "ZnO");
  dialogs_.QueueAnswer(mrOk);
  m.BDeleteClick(1, 1);
  m.BDeleteClick(1, 1);
  EXPECT_EQ(m.GridMaterials.size(), 2u);
}

} // namespace
} // namespace quelmar
