#include "solver/settings_section.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "layer_stack_edit.h"
#include "layout/port.h"
#include "layout/state.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Records what the reader asked of the surrounding windows; files "exist" when listed.
class RecordingHost : public SolverSectionHost {
public:
  bool FileExists(const std::string& name) override {
    for (const auto& f : existing)
      if (f == name) return true;
    return false;
  }
  bool IncludesVariables(const std::string& expression) override {
    return expression.find('W') != std::string::npos || expression.find('w') != std::string::npos;
  }
  void LogEvent(const std::string& line) override { log.push_back(line); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool PickFile(std::string& name, const std::string& ext, const std::string& filter) override {
    picks.push_back(name + "|" + ext + "|" + filter);
    if (pickAnswer.empty()) return false;
    name = pickAnswer;
    return true;
  }
  std::string LoadCalFile(const std::string& name) override {
    loads.push_back("cal " + name);
    return FileExists(name) ? "" : "missing";
  }
  bool LoadDataSource(const std::string& name) override {
    loads.push_back("data " + name);
    return FileExists(name);
  }
  bool LoadCircuit(const std::string& name, std::string&) override {
    loads.push_back("circuit " + name);
    return true;
  }
  void LoadAcousticMaterial(const std::string& name) override { loads.push_back("acoustic " + name); }
  void LoadMacroModel(const std::string& name) override { loads.push_back("macro " + name); }
  bool ImportScript(const std::string& name, bool autoRun) override {
    loads.push_back((autoRun ? "autorun " : "script ") + name);
    return true;
  }
  void AddMediaDoc(const std::string& name) override { loads.push_back("media " + name); }

  std::vector<std::string> existing, log, messages, picks, loads;
  std::string pickAnswer;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CRLF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

class SettingsSectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverUnit();
    ResetProject();
  }
  void TearDown() override {
    ResetProject();
    ExprParser.ClearVariables();
  }
  // A new project as the editor starts it.
  static void ResetProject() {
    InitSolverDefaults();
    ResetLayoutState();
    // The walls are the project's, read from its file: no test leaves them to the next.
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = ew.RightWallSymmetry = ew.LowerWallPMC = ew.LowerWallSymmetry = false;
    });
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 2; });
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMaxApp = 5;
      mc.MMaxApp = 5;
    });
    EditSolverOptions([&](TSolverOptions& so) {
      so.DeembedOn = true;
      so.AsymptoticOn = true;
    });
    ProjectTailCache.FAsymp = 0;
    FitInGrid = false;
    RadioCalibrationIndex = 0;
    CbAutoresizeChecked = false;
    AutoResizeRects = false;
    BoxDimX = 0.01;
    BoxDimZ = 0.02;
    Image1.Width = 640;
    Image1.Height = 640;
    FileErrorText.clear();
  }
  std::string Write(const SolverSectionData& data) {
    PascalTextWriter out;
    WriteSolverSection(out, data);
    return out.Take();
  }
  void Read(const std::string& text, SolverSectionData& data) {
    PascalTextReader in = PascalTextReader::FromString(text);
    ReadSolverSection(in, "/p/proj.kvx", data, host);
  }
  RecordingHost host;
};

} // namespace

TEST_F(SettingsSectionTest, DefaultProjectLines) {
  SolverSectionData data;
  const std::vector<std::string> lines = Lines(Write(data));
  ASSERT_GT(lines.size(), 40u);
  const std::vector<std::string> head = {
      "* starting section about dielectric stack, frequencies and general options",
      "* The following part is a free format [limitations to the //CMDDATAINFO= command apply]",
      "FMIN= 1.00000000000000E+0000",
      "FMAX= 2.00000000000000E+0000",
      "NSTEP=2",
      "NMAX=16",
      "MMAX=16",
      "NSUBS=5",
      "eps1= 1.00000000000000E+0000",
      "mu1= 1.00000000000000E+0000",
      "sigma1= 0.00000000000000E+0000",
      "tand1= 0.00000000000000E+0000",
      "h1= 1.00000000000000E+0003",
      "Nfy1=1",
      "eps2= 1.29000000000000E+0001",
  };
  for (std::size_t i = 0; i < head.size(); ++i)
    EXPECT_EQ(lines[i], head[i]) << i;
  // Uniform slicing stores no factor lines; de-embedding and asymptotic blocks follow the box sizes.
  EXPECT_EQ(lines[38], "//WAVEGUIDEWIDTH= 0.00000000000000E+0000");
  EXPECT_EQ(lines[42], "* deembedding planes: added in last version of 1.8");
  EXPECT_EQ(lines[47], "* Asymptotic approx: added in ver 3.29 feb 2001");
  EXPECT_EQ(lines[52], "//Options= 144"); // de-embedding (16) and asymptotic approximation (128)
  EXPECT_EQ(lines[53], "//VIEWOPTIONS= 0");
  EXPECT_EQ(lines[54], "//CMDENABLECAL1=no");
  EXPECT_EQ(lines[56], "//VER=12.1.4");
}

TEST_F(SettingsSectionTest, WriteThenReadRestoresEverySetting) {
  // A project that uses every kind of line.
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 6; });
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 1.5;
    fp.FMaxGHz = 20;
    fp.NStep = 41;
    fp.UserFrequencyList = {1.5, 2.5}; // the list the stored results below were computed for
  });
  EditModeCounts([&](TModeCounts& mc) {
    mc.NMax = 40;
    mc.MMax = 30;
  });
  ExprParser.SetVar("w", 2);
  EditLayerStack([&](TLayerStack& ls) {
    for (int i = 1; i <= 6; ++i) {
      ls.EpsLayer[i].Re = 1 + i;
      ls.MuLayer[i].Re = 1;
      ls.SigmaLayer[i] = 0.1 * i;
      ls.TandLayer[i] = 1e-3 * i;
      ls.HLayer[i] = 1e-4 * i;
      ls.NfyLayer[i] = i == 3 ? 4 : 1;
      ls.NfFactorLayer[i] = i == 3 ? 0.1 : 1.0 / ls.NfyLayer[i];
    }
    ls.EpsExpr[2] = "2+f/1e9"; // 2 + 1.5 at FMIN
    ls.EpsLayer[2].Re = 3.5;
    ls.HExpr[4] = "w/4"; // display units: 0.5 mm
    ls.HLayer[4] = 0.5 * LengthUnit;
  });
  EditEnclosureWalls([&](TEnclosureWalls& ew) {
    ew.TopWallClosed = false;
    ew.TopWallOpen = true;
    ew.BottomWallClosed = false;
    ew.BottomWallPMC = true;
    ew.RightWallPMC = ew.RightWallSymmetry = true;
    ew.LowerWallPMC = true;
  });
  EditSolverOptions([&](TSolverOptions& so) { so.KeepAsymptoticInfo = true; });
  EditModeCounts([&](TModeCounts& mc) {
    mc.NMaxApp = 7;
    mc.MMaxApp = 9;
  });
  ProjectTailCache.FAsymp = 20;
  HStdBoxSize = 0.003;
  VStdBoxSize = 0.004;
  DeEmbDistance = {1e-3, 2e-3, 3e-3, 4e-3};
  FitInGrid = true;
  GridX = 64;
  GridZ = 48;
  Mode25D = false;
  SenseLayerOn = true;
  BandMax = 200;
  RadioCalibrationIndex = 2;
  CbAutoresizeChecked = true;
  ResultFrequencyCount = 2;
  for (int p = 0; p < 2; ++p)
    ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte[1]->ExpAmplitude = "2*w";
  ListaPorte[1]->ExpPhase = "45";

  SolverSectionData data;
  data.CBAutoDel = true;
  data.cbCorrect = data.CbFaster = data.CbAutoZentrix = data.cbAlwaysUseSuggmodes = true;
  data.CbUseFreqList = data.CbOnMacroModel = true;
  data.awg = 0.02286;
  data.shortLength = 0.01;
  data.CalibrationChecked = data.CalibrationToolEnabled = true;
  data.CalibrationAtPort = {false, true};
  data.CalFile = "/p/cal.y2p";
  data.ErelErr = 1e-3;
  data.EMaxIterToFit = 12;
  data.EnumInterpPInSF = 7;
  data.macromodelAvailable = true;
  data.macroModelFIleName = "/elsewhere/model.mmd";
  data.DrawAxes = data.AutoRotate3DView = true;
  data.DataSourceFiles = {"C:\\old\\meas.s2p"};
  data.CircuitFiles = {"/p/c.net"};
  data.AcousticMaterialFiles = {"/p/m.amt"};
  data.Scripts = {{"/p/a.pas", false}, {"/p/b.pas", true}};
  data.MultimediaDocs = {"/p/v.avi"};
  data.StoreFrequencies = {1.5, 2.5};
  const std::string text = Write(data);
  ASSERT_EQ(FileErrorText, "");

  // Back to a new project, then read.
  const LayerComplexArray eps = EpsLayer;
  const LayerRealArray sigma = SigmaLayer, tand = TandLayer, h = HLayer, factor = NfFactorLayer;
  ResetProject();
  ListaPorte.clear();
  for (int p = 0; p < 2; ++p)
    ListaPorte.push_back(std::make_unique<TEdgePort>());
  host.existing = {"/p/cal.y2p", "/p/meas.s2p", "/p/c.net", "/p/m.amt", "/p/a.pas", "/p/b.pas", "/p/v.avi"};
  host.pickAnswer = "/p/model.mmd";
  SolverSectionData back;
  back.CalibrationChecked = back.CalibrationToolEnabled = true;
  Read(text, back);
  ASSERT_EQ(FileErrorText, "");

  EXPECT_EQ(NSubs, 6);
  EXPECT_EQ(FMinGHz, 1.5);
  EXPECT_EQ(FMaxGHz, 20);
  EXPECT_EQ(NStep, 41);
  EXPECT_EQ(NMax, 40);
  EXPECT_EQ(MMax, 30);
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(EpsLayer[i].Re, eps[i].Re);
    EXPECT_DOUBLE_EQ(SigmaLayer[i], sigma[i]); // 15 significant digits in the file
    EXPECT_DOUBLE_EQ(TandLayer[i], tand[i]);
    EXPECT_DOUBLE_EQ(HLayer[i], h[i]);
    EXPECT_EQ(NfyLayer[i], i == 3 ? 4 : 1);
    EXPECT_EQ(NfFactorLayer[i], factor[i]);
  }
  EXPECT_EQ(EpsExpr[2], "2+f/1e9");
  EXPECT_EQ(HExpr[4], "w/4");
  EXPECT_EQ(EpsExpr[1], ""); // a plain number keeps no expression
  EXPECT_TRUE(TopWallOpen && !TopWallClosed && !TopWallPMC);
  EXPECT_EQ(back.TopWallItem, 1);
  EXPECT_TRUE(BottomWallPMC && !BottomWallClosed && !BottomWallOpen);
  EXPECT_EQ(back.BottomWallItem, 3);
  EXPECT_TRUE(RightWallPMC && RightWallSymmetry);
  EXPECT_TRUE(LowerWallPMC && !LowerWallSymmetry);
  EXPECT_TRUE(DeembedOn && AsymptoticOn && KeepAsymptoticInfo);
  EXPECT_EQ(NMaxApp, 7);
  EXPECT_EQ(MMaxApp, 9);
  EXPECT_EQ(FAsymp, 20);
  EXPECT_EQ(HStdBoxSize, 0.003);
  EXPECT_EQ(VStdBoxSize, 0.004);
  EXPECT_EQ(DeEmbDistance, (std::array<double, 4>{1e-3, 2e-3, 3e-3, 4e-3}));
  EXPECT_TRUE(FitInGrid && FitInGridChoice);
  EXPECT_EQ(GridX, 64);
  EXPECT_EQ(GridZ, 48);
  EXPECT_TRUE(SenseLayerOn);
  EXPECT_FALSE(Mode25D);
  EXPECT_EQ(BandMax, 200);
  EXPECT_EQ(RadioCalibrationIndex, 2);
  EXPECT_TRUE(AutoResizeRects && CbAutoresizeChecked);
  EXPECT_EQ(UserFrequencyList, (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(ListaPorte[1]->ExpAmplitude, "2*w");
  EXPECT_EQ(ListaPorte[1]->ExpPhase, "45");
  EXPECT_TRUE(back.CBAutoDel && back.cbCorrect && back.CbFaster && back.CbAutoZentrix &&
              back.cbAlwaysUseSuggmodes);
  EXPECT_TRUE(back.CbUseFreqList && back.CbOnMacroModel);
  EXPECT_EQ(back.awg, 0.02286);
  EXPECT_EQ(back.shortLength, 0.01);
  EXPECT_EQ(back.ErelErr, 1e-3);
  EXPECT_EQ(back.EMaxIterToFit, 12);
  EXPECT_EQ(back.EnumInterpPInSF, 7);
  EXPECT_TRUE(back.DrawAxes && back.AutoRotate3DView && !back.ActualAspectRatio);
  EXPECT_EQ(back.ProjectVersionText, "[Version 12.1.4]");
  // Side documents are recorded for the project reader, in file order, and nothing is loaded.
  std::vector<std::string> commands;
  for (const TLoadCommand& c : back.LoadCommands)
    commands.push_back(c.Key + c.Value);
  EXPECT_EQ(commands, (std::vector<std::string>{"//CMDLOADWGCALIBRATION=/p/cal.y2p", "//CMDENABLECAL1=no",
                                                "//CMDENABLECAL2=ok", "//CMDLOADDATA=C:\\old\\meas.s2p",
                                                "//CMDLOADCIRCUIT=/p/c.net", "//CMDLOADACOUSTICMAT=/p/m.amt",
                                                "//CMDLOADSCRIPT=/p/a.pas", "//CMDLOADAUTORUNSCRIPT=/p/b.pas",
                                                "//CMDLOADMULTIMEDIADOC=/p/v.avi",
                                                "//CMDMACROMODEL=/elsewhere/model.mmd"}));
  EXPECT_TRUE(host.loads.empty() && host.messages.empty() && host.log.empty());

  // Writing again gives the same text once the windows hold the loaded documents again.
  back.CalibrationChecked = true;
  back.CalibrationAtPort = data.CalibrationAtPort;
  back.CalFile = data.CalFile;
  back.DataSourceFiles = data.DataSourceFiles;
  back.CircuitFiles = data.CircuitFiles;
  back.AcousticMaterialFiles = data.AcousticMaterialFiles;
  back.Scripts = data.Scripts;
  back.MultimediaDocs = data.MultimediaDocs;
  back.StoreFrequencies = UserFrequencyList;
  ResultFrequencyCount = 2; // the project reader counts the stored frequencies
  back.macromodelAvailable = true;
  back.macroModelFIleName = data.macroModelFIleName;
  EXPECT_EQ(Write(back), text);
}

// The user's own list is written as the user set it, whatever the stored results hold; a sweep of
// it that an error cut short, or a list changed since, names the stored frequencies apart, so
// that a reopen rebuilds each result at its own frequency. Without the list's box, or with a
// complete sweep of it, the file is as it always was.
TEST_F(SettingsSectionTest, TheUserListIsKeptAndTheStoredFrequenciesNamedApart) {
  const std::vector<double> six = {1, 2, 3, 4, 5, 6};
  const struct {
    const char* name;
    bool listed;
    std::vector<double> list, stored, apart;
  } cases[] = {
      {"a sweep of the list cut short", true, six, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"a frequency of the list failed", true, six, {1, 2, 4, 5, 6}, {1, 2, 4, 5, 6}},
      {"a frequency added to the list since", true, {1, 2, 3, 7}, {1, 2, 3}, {1, 2, 3}},
      {"the list computed", true, six, six, {}},
      {"the list not yet computed", true, six, {}, {}},
      {"no list", false, {}, {1, 2, 3, 4}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProject();
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList = c.list; });
    ResultFrequencyCount = static_cast<int>(c.stored.size());
    SolverSectionData data;
    data.CbUseFreqList = c.listed;
    data.StoreFrequencies = c.stored;
    const std::string text = Write(data);
    std::vector<double> listed, apart;
    for (const std::string& line : Lines(text)) {
      const std::string value = line.substr(line.find('=') + 1);
      if (line.rfind("/F=", 0) == 0) listed.push_back(std::stod(value));
      if (line.rfind("//RESULTSFREQUENCY=", 0) == 0) apart.push_back(std::stod(value));
    }
    EXPECT_EQ(listed, c.listed ? c.list : c.stored);
    EXPECT_EQ(apart, c.apart);

    ResetProject();
    SolverSectionData back;
    Read(text, back);
    ASSERT_EQ(FileErrorText, "");
    EXPECT_EQ(back.CbUseFreqList, c.listed);
    EXPECT_EQ(UserFrequencyList, c.listed ? c.list : c.stored);
    // What the results file holds, in its order; without results, what "/F=" gives.
    EXPECT_EQ(back.StoreFrequencies, c.stored.empty() ? UserFrequencyList : c.stored);
  }
}

TEST_F(SettingsSectionTest, ReaderErrors) {
  SolverSectionData data;
  const std::string good = Write(data);
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      // One layer line missing.
      {[&] {
         std::string t = good;
         const std::size_t at = t.find("tand3=");
         return t.erase(at, t.find("\r\n", at) + 2 - at);
       }(),
       "Wrong or missing data in /p/proj.kvx"},
      {good + "BOGUS=1\r\n", "file /p/proj.kvx: wrong format; Unknown parameter BOGUS="},
      // Port keys naming no port of the project.
      {good + "//PORT_EX_PHASE[3]=0\r\n",
       "file /p/proj.kvx: wrong format; Unknown parameter //PORT_EX_PHASE[3]="},
      {good + "//PORT_EX_AMPLITUDE[x]=0\r\n",
       "file /p/proj.kvx: wrong format; Unknown parameter //PORT_EX_AMPLITUDE[X]="},
      // Unknown keys behind "/" or "*" are newer settings: passed over.
      {good + "//NEWSETTING=5\r\n* note\r\n", ""},
      {[&] {
         std::string t = good;
         t.replace(t.find("NSUBS=5"), 7, "NSUBS=4");
         const std::size_t from = t.find("eps5=");
         return t.erase(from, t.find("Nfy5=1\r\n") + 8 - from);
       }(),
       "Wrong \"nsubs\": it must be between 5 and 50"},
      {[&] {
         std::string t = good;
         return t.replace(t.find("NSUBS=5"), 7, "NSUBS=60");
       }(),
       "Wrong or missing data in /p/proj.kvx"},
      {[&] {
         std::string t = good;
         return t.replace(t.find("NSUBS=5"), 7, "NSUBS=2147483647");
       }(),
       "Wrong or missing data in /p/proj.kvx"},
      {[&] {
         std::string t = good;
         return t.replace(t.find("NSUBS=5"), 7, "NSUBS=-2147483648");
       }(),
       "Wrong or missing data in /p/proj.kvx"},
      {[&] {
         std::string t = good;
         return t.replace(t.find("NSUBS=5"), 7, "NSUBS=1000000");
       }(),
       "Wrong or missing data in /p/proj.kvx"},
      // The count is refused also when a later key ends the read first.
      {[&] {
         std::string t = good;
         return t.replace(t.find("NSUBS=5"), 7, "NSUBS=2147483647") + "BOGUS=1\r\n";
       }(),
       "file /p/proj.kvx: wrong format; Unknown parameter BOGUS="},
      {[&] {
         std::string t = good;
         return t.replace(t.find("Nfy2=1"), 6, "Nfy2=-3");
       }(),
       "Wrong or missing data in /p/proj.kvx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ResetProject();
    SolverSectionData back;
    Read(c.text, back);
    EXPECT_EQ(FileErrorText, c.error);
    // Whatever the file says, the stack keeps a layer count it can lay out (the editor makes its
    // tabs and prisms for it once the project is read): the file's own 5, or the 5 before.
    EXPECT_EQ(NSubs, 5);
  }
  // A parser error in a layer expression reaches the caller, and the count read before it
  // stays out of the stack as well.
  ResetProject();
  std::string bad = good;
  bad.replace(bad.find("eps2= 1.29000000000000E+0001"), 28, "eps2=2*undefinedname");
  SolverSectionData back;
  EXPECT_THROW(Read(bad, back), EExpressionError);
  bad.replace(bad.find("NSUBS=5"), 7, "NSUBS=2147483647");
  EXPECT_THROW(Read(bad, back), EExpressionError);
  EXPECT_EQ(NSubs, 5);
}

// A layer's text that reads any variable the parser holds stays that expression: an acoustic
// material's variables (set when its file was linked, before the section is read) inside a larger
// text as well as alone. A text that reads no variable is a number.
TEST_F(SettingsSectionTest, ALayerTextReadingAParserVariableStaysAnExpression) {
  SolverSectionData data;
  const std::string good = Write(data);
  LengthUnit = 1e-3;
  const struct {
    const char* key; // the line replaced
    const char* text;
    bool kept;
    double value; // as the stack holds it: thickness in metres
    std::function<double()> read;
    std::function<std::string()> expression;
  } cases[] = {
      {"eps2=", "EZnO*1.1", true, 2.2, [] { return EpsLayer[2].Re; }, [] { return EpsExpr[2]; }},
      {"tand2=", "TZnO/2", true, 0.005, [] { return TandLayer[2]; }, [] { return TandExpr[2]; }},
      {"mu3=", "EZnO-1", true, 1, [] { return MuLayer[3].Re; }, [] { return MuExpr[3]; }},
      {"sigma3=", "3*TZNO", true, 0.03, [] { return SigmaLayer[3]; }, [] { return SigmaExpr[3]; }},
      {"h4=", "EZnO/4", true, 0.5e-3, [] { return HLayer[4]; }, [] { return HExpr[4]; }},
      {"eps2=", "TZnO", true, 0.01, [] { return EpsLayer[2].Re; }, [] { return EpsExpr[2]; }},
      {"eps2=", "2*3", false, 6, [] { return EpsLayer[2].Re; }, [] { return EpsExpr[2]; }},
      {"h4=", "2E-0004", false, 2e-4, [] { return HLayer[4]; }, [] { return HExpr[4]; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + c.text);
    ResetProject();
    LengthUnit = 1e-3;
    ExprParser.SetVar("EZnO", 2);
    ExprParser.SetVar("TZnO", 0.01);
    std::string text = good;
    const std::size_t at = text.find("\r\n" + std::string(c.key)) + 2;
    ASSERT_NE(at, std::string::npos + 2);
    text.replace(at, text.find("\r\n", at) - at, std::string(c.key) + c.text);
    SolverSectionData back;
    Read(text, back);
    EXPECT_EQ(FileErrorText, "");
    EXPECT_NEAR(c.read(), c.value, 1e-15);
    EXPECT_EQ(c.expression(), c.kept ? c.text : "");
  }
}

TEST_F(SettingsSectionTest, StackEndsAndOlderFiles) {
  SolverSectionData data;
  std::string text = Write(data);
  const struct {
    int options;
    int top;
    bool keep;
  } cases[] = {{1, 2, false}, {5, 1, false}, {32769, 3, false}, {0, 0, false}, {256, 0, true}};
  for (const auto& c : cases) {
    ResetProject();
    std::string t = text;
    t.replace(t.find("//Options= 144"), 14, "//Options= " + std::to_string(c.options));
    SolverSectionData back;
    Read(t, back);
    ASSERT_EQ(FileErrorText, "");
    EXPECT_EQ(back.TopWallItem, c.top) << c.options;
    EXPECT_EQ(TopWallClosed, c.top == 0);
    EXPECT_EQ(TopWallOpen, c.top == 1);
    EXPECT_EQ(TopWallPMC, c.top == 3);
    EXPECT_EQ(KeepAsymptoticInfo, c.keep);
    EXPECT_FALSE(AsymptoticOn);
    EXPECT_FALSE(DeembedOn);
    EXPECT_EQ(BandMax, 1000); // no "Suppress wideband Mesh": the limit returns to 1000
  }

  // A version-10 file: four lines per layer, eps and sigma as plain numbers, mu 1 and no loss.
  ResetProject();
  FileVersion = 10;
  std::string old = "FMIN=1.0\r\nFMAX=3.0\r\nNSTEP=3\r\nNMAX=10\r\nMMAX=12\r\nNSUBS=5\r\n";
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    old += "eps" + n + "=2.5\r\nsigma" + n + "=1\r\nh" + n + "=0.002\r\nNfy" + n + "=" +
           (i == 2 ? "2" : "0") + "\r\n";
  }
  EditLayerStack([&](TLayerStack& ls) { ls.TandLayer[2] = 0.1; });
  SolverSectionData back;
  Read(old, back);
  ASSERT_EQ(FileErrorText, "");
  EXPECT_EQ(FMaxGHz, 3);
  EXPECT_EQ(EpsLayer[3].Re, 2.5);
  EXPECT_EQ(MuLayer[3].Re, 1);
  EXPECT_EQ(TandLayer[2], 0);
  EXPECT_EQ(SigmaLayer[4], 1);
  EXPECT_EQ(HLayer[5], 0.002);
  EXPECT_EQ(NfyLayer[1], 1);        // 0 sub-sections means 1
  EXPECT_EQ(NfFactorLayer[2], 0.5); // factor 1 means uniform slicing
  EXPECT_EQ(HStdBoxSize, BoxDimX);  // no calibration box stored: the box itself
  EXPECT_EQ(VStdBoxSize, BoxDimZ);
}

} // namespace quelmar
