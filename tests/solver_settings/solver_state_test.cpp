#include "solver_settings/solver_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// The frequencies every road names (the sweep, its notes on frequencies not computed, a reopen's
// warning) are the sequence's: the user's list while it lasts, else FMinGHz plus the step added
// over and over, bit for bit as earlier runs stored them.
// A frequency is found where IsEqualRel takes it for one in the set, from below or from above,
// and only there.
TEST(TFrequencySet, FindsWhatIsEqualRelTakesForAMember) {
  const TFrequencySet set({1, 2.5, 4, 1e5});
  const struct {
    double f;
    bool found;
  } cases[] = {{1, true},
               {2.5 * (1 + 5e-6), true},
               {2.5 * (1 - 5e-6), true},
               {4 * (1 + 2e-5), false},
               {4 * (1 - 2e-5), false},
               {3, false},
               {0.5, false},
               {1e5 + 0.5, true},
               {2e5, false}};
  for (const auto& c : cases)
    EXPECT_EQ(set.Contains(c.f), c.found) << c.f;
  EXPECT_FALSE(TFrequencySet().Contains(1));
}

TEST(TSweepSequence, WalksTheListThenStepsByRepeatedAddition) {
  const auto plan = [](double fMin, double fMax, int nStep, std::vector<double> list) {
    TFrequencyPlan p;
    p.FMinGHz = fMin;
    p.FMaxGHz = fMax;
    p.NStep = nStep;
    p.UserFrequencyList = std::move(list);
    return p;
  };
  // 0.1 to 0.7 in 7: the step (0.7 - 0.1) / 6 added three times gives 0.39999999999999997, where
  // 0.1 + 3 steps would give 0.4.
  const double step = SweepStepGHz(plan(0.1, 0.7, 7, {}));
  std::vector<double> added;
  for (double f = 0.1; added.size() < 7; f += step)
    added.push_back(f);
  ASSERT_NE(added[3], 0.1 + 3 * step);
  const struct {
    const char* name;
    TSweepSequence sweep;
    int passes;
    std::vector<double> want;
  } cases[] = {
      {"even", TSweepSequence(plan(0.1, 0.7, 7, {}), false), 7, added},
      {"beyond the even sweep's end", TSweepSequence(plan(1, 2, 3, {}), false), 4, {1, 1.5, 2, 2.5}},
      {"one point", TSweepSequence(plan(3, 9, 1, {}), false), 2, {3, 3}},
      {"the user's list, then steps past it",
       TSweepSequence(plan(1, 2, 5, {5, 7}), true),
       4,
       {5, 7, 7.25, 7.5}},
      {"the even sweep, whatever the list", TSweepSequence::Even(plan(0.1, 0.7, 7, {5, 7})), 7, added},
      {"the list not chosen", TSweepSequence(plan(0.1, 0.7, 7, {5, 7}), false), 7, added},
      {"stored results: their list, then steps past it",
       TSweepSequence::Stored(plan(1, 2, 5, {5, 7}), false, 4),
       4,
       {5, 7, 7.25, 7.5}},
      {"stored results of a project that recorded none",
       TSweepSequence::Stored(plan(1, 2, 3, {}), false, 3),
       3,
       {1, 1.5, 2}},
      {"none", TSweepSequence(plan(1, 2, 2, {4}), true), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> got = c.sweep.Frequencies(c.passes);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], c.want[i]) << i; // bit for bit
    // Each frequency follows from the one before as a run's cursor moves on.
    for (std::size_t i = 1; i < got.size(); ++i)
      EXPECT_EQ(c.sweep.After(got[i - 1], static_cast<int>(i)), got[i]) << i;
    if (!got.empty()) {
      EXPECT_EQ(c.sweep.First(), got.front());
    }
  }
  // How many passes: the one chosen holds them all, whatever the other holds.
  const struct {
    const char* name;
    TSweepSequence sweep;
    int passes;
  } counts[] = {
      {"the even sweep", TSweepSequence(plan(1, 2, 5, {5, 7}), false), 5},
      {"the list", TSweepSequence(plan(1, 2, 5, {5, 7}), true), 2},
      {"an empty list chosen", TSweepSequence(plan(1, 2, 5, {}), true), 0},
      {"stored results", TSweepSequence::Stored(plan(1, 2, 5, {5, 7}), false, 3), 3},
      {"stored results of the list", TSweepSequence::Stored(plan(1, 2, 5, {5, 7}), true, 3), 2},
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sweep.Passes(), c.passes);
    EXPECT_EQ(c.sweep.Frequencies(), c.sweep.Frequencies(c.passes));
  }
  EXPECT_EQ(FrequenciesText(added), "0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 GHz");
}

// A list names its frequencies in GHz; a long one its first six, then how many more and their span
// (not "and 8 more GHz", which reads as 8 GHz more).
TEST(FrequenciesText, NamesTheFirstSixThenHowManyMoreAndTheirSpan) {
  std::vector<double> wide; // 5.5 to 12 GHz in 0.5 GHz steps: 14 frequencies
  for (int k = 11; k <= 24; ++k)
    wide.push_back(k / 2.0);
  const struct {
    std::vector<double> fGHz;
    const char* text;
  } cases[] = {
      {{1, 2.5, 4}, "1, 2.5, 4 GHz"},
      {{1, 2, 3, 4, 5, 6, 7}, "1, 2, 3, 4, 5, 6, 7 GHz"},
      {{1, 2, 3, 4, 5, 6, 7, 8}, "1, 2, 3, 4, 5, 6 GHz and 2 more frequencies from 7 to 8 GHz"},
      {wide, "5.5, 6, 6.5, 7, 7.5, 8 GHz and 8 more frequencies from 8.5 to 12 GHz"},
      {{1, 2, 3, 4, 5, 6, 9, 7.5}, "1, 2, 3, 4, 5, 6 GHz and 2 more frequencies from 7.5 to 9 GHz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FrequenciesText(c.fGHz), c.text);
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
