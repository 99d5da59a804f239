#include "solver_settings/solver_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "env_guard.h"
#include "layer_stack_edit.h"
#include "numerics/physical_constants.h"
#include "solver_settings/project_folder.h"

namespace quelmar {

TEST(InitSolverDefaults, GivesFiveLayerStackBetweenConductorWalls) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList = {3.5, 4.5}; });
  EditEnclosureWalls([&](TEnclosureWalls& ew) {
    ew.TopWallOpen = true; // left over from an earlier project
  });
  EditLayerStack([&](TLayerStack& ls) {
    ls.HLayer[7] = 0.5;
    ls.EpsExpr[3] = "2*f";
  });
  FileErrorText = "old";
  InitSolverDefaults();

  EXPECT_EQ(FMinGHz, 1);
  EXPECT_EQ(FMaxGHz, 2);
  EXPECT_EQ(NMax, 16);
  EXPECT_EQ(MMax, 16);
  EXPECT_EQ(NSubs, 5);
  EXPECT_TRUE(UserFrequencyList.empty());
  const double eps[] = {1, 12.9, 1, 1, 1};
  const double h[] = {1000, 0.001, 1e-8, 0.001, 1000};
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(EpsLayer[i].Re, eps[i - 1]);
    EXPECT_EQ(EpsLayer[i].Im, 0);
    EXPECT_EQ(MuLayer[i].Re, 1);
    EXPECT_EQ(HLayer[i], h[i - 1]);
    EXPECT_EQ(SigmaLayer[i], 0);
    EXPECT_EQ(TandLayer[i], 0);
    EXPECT_EQ(NfyLayer[i], 1);
    EXPECT_EQ(NfFactorLayer[i], 1);
  }
  EXPECT_EQ(EpsLayer[0].Re, 0);
  EXPECT_EQ(HLayer[7], 0);
  EXPECT_TRUE(EpsExpr[3].empty());
  EXPECT_TRUE(TopWallClosed);
  EXPECT_TRUE(BottomWallClosed);
  EXPECT_FALSE(TopWallPMC || BottomWallPMC || RightWallPMC || LowerWallPMC);
  EXPECT_FALSE(TopWallOpen);
  const TFrequencyState at1GHz = FrequencyStateAt(RunSettings, 1);
  EXPECT_EQ(at1GHz.k0, 20.958447283302906);
  EXPECT_EQ(at1GHz.k0Squared, 20.958447283302906 * 20.958447283302906);
  EXPECT_EQ(K0PerGHz, K0PerGHz);
  EXPECT_TRUE(FileErrorText.empty());
  EXPECT_EQ(NumConductorLevels, 1);
  EXPECT_EQ(NumEditLevels, 2);
  ASSERT_FALSE(ProgramFolder.empty());
  EXPECT_EQ(ProgramFolder.back(), '/');
  EXPECT_EQ(DataFileName, NewProjectFolder() + "Data.dat");
  EXPECT_EQ(ProjectFileName, NewProjectFolder() + "Untitled.KVX");
}

// A new project goes to the last folder used, else to the starting folder, and never into the
// program's folder (the home folder when the program was started from there).
TEST(NewProjectFolder, LastFolderElseStartingFolderNeverTheProgramFolder) {
  InitSolverDefaults(); // the program's folder
  const std::filesystem::path before = std::filesystem::current_path();
  const std::string program = ProgramFolder;
  const std::string elsewhere = std::filesystem::temp_directory_path().string() + "/";
  test::EnvGuard env; // the user's HOME may be unset or anywhere
  env.Set("HOME", "/home/u");
  const std::string home = "/home/u/";
  struct Case {
    const char* name;
    std::string project, start, want;
  };
  const Case cases[] = {
      {"last folder used", "/home/u/filter.kvx", program, "/home/u/"},
      {"nothing used yet", "", elsewhere, elsewhere},
      {"untitled in the program folder", program + "Untitled.KVX", elsewhere, elsewhere},
      {"started from the program folder", "", program, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFileName = c.project;
    std::filesystem::current_path(c.start);
    EXPECT_EQ(NewProjectFolder(), c.want);
  }
  std::filesystem::current_path(before);
}

// The state is a copy of the stack at one frequency: omega eps0, omega mu0 and K0 scale with f,
// each layer's omega eps and omega mu follow its complex values, and later changes of the
// settings (the next frequency's expressions) leave a state already handed out as it was.
TEST(FrequencyStateAt, CopiesTheStackAndScalesWithFrequency) {
  InitSolverDefaults();
  EditLayerStack([&](TLayerStack& ls) {
    ls.EpsLayer[2] = {9.8, -0.2};
    ls.MuLayer[2] = {2, 0};
  });
  EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = true; });
  struct Case {
    double f; // [GHz]
  };
  for (const Case c : {Case{1}, Case{2.5}, Case{40}}) {
    SCOPED_TRACE(c.f);
    const TFrequencyState s = FrequencyStateAt(RunSettings, c.f);
    EXPECT_EQ(s.freqGHz, c.f);
    EXPECT_EQ(s.k0, K0PerGHz * c.f);
    EXPECT_EQ(s.k0Squared, s.k0 * s.k0);
    EXPECT_EQ(s.omegaEps0.Re, OmegaEps0PerGHz * c.f);
    EXPECT_EQ(s.omegaMu0.Re, OmegaMu0PerGHz * c.f);
    EXPECT_EQ(s.nSubs, 5);
    EXPECT_EQ(s.hLayer[2], HLayer[2]);
    EXPECT_DOUBLE_EQ(s.omegaEpsLayer[2].Re, 9.8 * OmegaEps0PerGHz * c.f);
    EXPECT_DOUBLE_EQ(s.omegaEpsLayer[2].Im, -0.2 * OmegaEps0PerGHz * c.f);
    EXPECT_DOUBLE_EQ(s.omegaMuLayer[2].Re, 2 * OmegaMu0PerGHz * c.f);
    EXPECT_TRUE(s.rightWallPMC);
    EXPECT_FALSE(s.lowerWallPMC || s.fillingStandard);
  }
  const TFrequencyState before = FrequencyStateAt(RunSettings, 3);
  EditLayerStack([&](TLayerStack& ls) {
    ls.EpsLayer[2].Re = 4;
    ls.HLayer[2] = 1;
  });
  EXPECT_EQ(before.epsLayer[2].Re, 9.8);
  EXPECT_EQ(before.hLayer[2], 0.001);
  InitSolverDefaults();
}

TEST(MaxLayerPermittivity, LargestRealPartOfCountedLayersOnly) {
  LayerComplexArray layers{};
  layers[0] = {99, 0}; // element 0 carries no layer
  EXPECT_EQ(MaxLayerPermittivity(layers, 0), 0);
  layers[1] = {1, 0};
  layers[2] = {12.9, -3};
  layers[3] = {1, 0};
  layers[4] = {40, 0};
  EXPECT_EQ(MaxLayerPermittivity(layers, 3), 12.9);
  layers[1] = layers[2] = layers[3] = {-2, 0};
  EXPECT_EQ(MaxLayerPermittivity(layers, 3), 0);
}

} // namespace quelmar
