// The clean-up the mesher uses against the clean-up as first written (scans, and a fresh search
// after every change), and its sort of mesh lines against the bubble sort that merges close lines
// as they meet, on many random lists made to hit their cases: lines repeated (as many contact
// points give them), close but not equal, 0 and -0, not finite or near the parked value, gaps of
// every kind; nested and equal vertical
// cells, cells just within the slack and just beyond, cells that are not finite or turned inside
// out; halves that duplicate rooftops, join whole or in part (reshaping the half that stays) or
// stay; ports whose entries name distinct cells, and ports whose entries repeat, point past the
// list or name another list. Both must leave the same cells in the same order, the same counts
// and the same port entries.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_cleanup.h"
#include "layout/mesh_lines.h"
#include "layout_fixture.h"
#include "mesh_cleanup_reference.h"

namespace quelmar {

namespace {

class Dice {
public:
  explicit Dice(unsigned seed) : engine_(seed) {}
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }
  template <class T> const T& Pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(Int(0, static_cast<int>(v.size()) - 1))];
  }

private:
  std::mt19937 engine_;
};

template <class List> List Copy(const List& from) {
  List to;
  for (const auto& c : from)
    to.push_back(std::make_unique<typename List::value_type::element_type>(*c));
  return to;
}

TPortList CopyPorts(const TPortList& from) {
  TPortList to;
  for (const auto& p : from) {
    to.push_back(std::make_unique<TEdgePort>());
    to.back()->kind = p->kind;
    to.back()->Horizontal = p->Horizontal;
    to.back()->PosInHostCond = p->PosInHostCond;
    to.back()->ListaIndici = p->ListaIndici;
  }
  return to;
}

template <class List> void ExpectSameCells(const List& a, const List& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    ASSERT_TRUE(*a[k] == *b[k]) << "cell " << k;
}

// Vertical cells by the number each was made with (some have coordinates that equal nothing).
void ExpectSameCells(const TJyList& a, const TJyList& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    ASSERT_EQ(a[k]->FromWhichShape, b[k]->FromWhichShape) << "cell " << k;
}

void ExpectSamePorts(const TPortList& a, const TPortList& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    EXPECT_EQ(a[k]->ListaIndici, b[k]->ListaIndici) << "port " << k;
}

// Ports of `kind` naming cells of a list of `size`: most name distinct cells; some repeat an
// entry, point past the list or below it.
void AddPorts(Dice& dice, TPortList& ports, TKindPort kind, bool horizontal, int size, bool odd) {
  for (int p = dice.Int(0, 3); p > 0; --p) {
    ports.push_back(std::make_unique<TEdgePort>());
    ports.back()->kind = kind;
    ports.back()->Horizontal = horizontal;
    std::vector<int>& v = ports.back()->ListaIndici;
    for (int k = 0; k < size; ++k)
      if (dice.Chance(0.2)) v.push_back(k);
    if (odd && dice.Chance(0.5)) {
      v.push_back(dice.Int(-2, size + 3));
      if (!v.empty()) v.push_back(v.front());
    }
    std::shuffle(v.begin(), v.end(), std::mt19937(static_cast<unsigned>(size + p)));
  }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();

} // namespace

class MeshCleanupEquivalenceTest : public LayoutTest {};

TEST_F(MeshCleanupEquivalenceTest, NestedVerticalCellsGoAsBySearchingAgainAfterEachRemoval) {
  const std::vector<double> at = {0, 1e-3, 2e-3, 2e-3 + 5e-10, 2e-3 + 3e-9, 3e-3, 5e-3, 8e-3, 51.0};
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    TJyList list;
    const int n = dice.Int(0, 40);
    for (int k = 0; k < n; ++k) {
      auto c = std::make_unique<TElListaJy>();
      c->Infx = dice.Pick(at), c->infz = dice.Pick(at);
      c->Supx = c->Infx + dice.Pick(at), c->supz = c->infz + dice.Pick(at);
      if (dice.Chance(0.05)) c->Supx = c->Infx - 1e-3; // inside out
      if (dice.Chance(0.03)) c->infz = kNan;
      if (dice.Chance(0.03)) c->Infx = 2e12; // beyond the buckets
      c->mDLayer = dice.Int(2, 3);
      c->FromWhichShape = k;
      list.push_back(std::move(c));
    }
    TPortList ports;
    AddPorts(dice, ports, TKindPort::kVia, true, n, seed % 3 == 0);
    AddPorts(dice, ports, TKindPort::kEdge, true, n, false);
    NfyType counts{};
    counts[0] = counts[1] = counts[2] = n;
    for (const bool keepOuter : {true, false}) {
      TJyList mine = Copy(list), theirs = Copy(list);
      TPortList minePorts = CopyPorts(ports), theirPorts = CopyPorts(ports);
      NfyType mineCounts = counts, theirCounts = counts;
      if (keepOuter)
        MergeJyCells(mine, minePorts, mineCounts);
      else
        MergeJyCellsV10(mine, minePorts, mineCounts);
      reference::MergeJyCells(theirs, theirPorts, theirCounts, keepOuter);
      ExpectSameCells(mine, theirs);
      EXPECT_EQ(mineCounts, theirCounts);
      ExpectSamePorts(minePorts, theirPorts);
    }
  }
}

namespace {

// Halves and rooftops of one family on a coarse grid of peaks and cross ranges, so that halves
// share peaks with rooftops and with each other, overlap across the current in part or whole, and
// lie at the walls; rooftops grouped by level, as the mesher lists them.
struct HalfWorld {
  TSpecialJxList halves;
  TJxList rooftops;
  TPortList ports;
  NfyType vDim{}, vNdim{};
};

HalfWorld MakeHalfWorld(Dice& dice, bool oddPorts) {
  const std::vector<double> along = {0, 1e-3, 2e-3, 2e-3 * (1 + 4e-6), 3e-3, 4e-3, 10e-3};
  const std::vector<double> across = {0, 0.5e-3, 1e-3, 1.2e-3, 2e-3, 2.0001e-3, 3e-3};
  HalfWorld w;
  for (int level : {1, 3}) { // interfaces 3 and 1 of a five-layer stack
    for (int k = dice.Int(0, 12); k > 0; --k) {
      auto r = std::make_unique<TElListaJx>();
      r->Infx = dice.Pick(along);
      r->Supx = r->Infx + 1e-3;
      r->Sup2x = r->Supx + 1e-3;
      r->infz = dice.Pick(across);
      r->supz = r->infz + dice.Pick(across);
      r->mDLayer = NSubs - level - 1;
      w.rooftops.push_back(std::move(r));
      AddToLevel(w.vNdim, level, 1);
      AddToLevel(w.vDim, level, 1);
    }
  }
  for (int k = dice.Int(0, 45); k > 0; --k) {
    auto h = std::make_unique<TElListaSpecialJx>();
    h->halfLeft = dice.Chance(0.5);
    const double peak = dice.Pick(along);
    h->Supx = peak;
    h->Infx = h->halfLeft ? peak - 1e-3 : peak;
    h->Sup2x = h->halfLeft ? peak : peak + 1e-3;
    if (dice.Chance(0.1)) h->Infx = 0;
    h->infz = dice.Pick(across);
    h->supz = h->infz + dice.Pick(across);
    h->lz = h->supz - h->infz;
    h->mDLayer = dice.Chance(0.8) ? 3 : 1;
    h->resistivity = k; // tells the halves apart in the rooftops they make
    w.halves.push_back(std::move(h));
    AddToLevel(w.vDim, LevelOfDLayer(w.halves.back()->mDLayer), 1);
  }
  const int halves = static_cast<int>(w.halves.size()), rooftops = static_cast<int>(w.rooftops.size());
  AddPorts(dice, w.ports, TKindPort::kEdge, true, halves, oddPorts);
  AddPorts(dice, w.ports, TKindPort::kInternal, true, rooftops, oddPorts);
  AddPorts(dice, w.ports, TKindPort::kEdge, false, halves, oddPorts);
  return w;
}

// Shapes on interface 3 whose internal ports lie on some peaks, feeding the rooftops made there.
TShapeList FeedingShapes(Dice& dice, TPortList& ports, bool oddTargets) {
  TShapeList shapes;
  for (int k = dice.Int(0, 3); k > 0; --k) {
    auto s = std::make_unique<TMyShape>();
    s->Posx = 0, s->Posy = 0, s->Dimx = 10e-3, s->Dimz = 10e-3;
    s->AssignItsRect();
    s->DLayer = dice.Chance(0.8) ? 3 : 1;
    ports.push_back(std::make_unique<TEdgePort>());
    ports.back()->kind = oddTargets && dice.Chance(0.5) ? TKindPort::kEdge : TKindPort::kInternal;
    ports.back()->Horizontal = !(oddTargets && dice.Chance(0.3));
    ports.back()->PosInHostCond = dice.Pick(std::vector<double>{1e-3, 2e-3, 3e-3, 7e-3});
    s->InternalPortH = static_cast<int>(ports.size()) - 1;
    shapes.push_back(std::move(s));
  }
  return shapes;
}

} // namespace

TEST_F(MeshCleanupEquivalenceTest, HalvesGoAndJoinAsBySearchingAgainAfterEachChange) {
  BoxDimX = 10e-3;
  for (unsigned seed = 1; seed <= 600; ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    const bool odd = seed % 4 == 0;
    HalfWorld w = MakeHalfWorld(dice, odd);
    const TShapeList shapes = FeedingShapes(dice, w.ports, odd);
    const TMeshedShapeListScope meshed(shapes);

    TSpecialJxList mine = Copy(w.halves), theirs = Copy(w.halves);
    TJxList mineRoofs = Copy(w.rooftops), theirRoofs = Copy(w.rooftops);
    TPortList minePorts = CopyPorts(w.ports), theirPorts = CopyPorts(w.ports);
    NfyType mineDim = w.vDim, theirDim = w.vDim, mineNdim = w.vNdim, theirNdim = w.vNdim;

    RemoveDuplicateSpecialJx(mine, mineRoofs, mineDim, minePorts);
    reference::RemoveDuplicateSpecialJx(theirs, theirRoofs, theirDim, theirPorts);
    ExpectSameCells(mine, theirs);
    EXPECT_EQ(mineDim, theirDim);
    ExpectSamePorts(minePorts, theirPorts);

    JoinHalfRooftopsX(mine, mineRoofs, mineDim, mineNdim, minePorts);
    reference::JoinHalfRooftopsX(theirs, theirRoofs, theirDim, theirNdim, theirPorts);
    ExpectSameCells(mine, theirs);
    ExpectSameCells(mineRoofs, theirRoofs);
    EXPECT_EQ(mineDim, theirDim);
    EXPECT_EQ(mineNdim, theirNdim);
    ExpectSamePorts(minePorts, theirPorts);
  }
}

TEST_F(MeshCleanupEquivalenceTest, LinesSortAndMergeAsByTheBubbleSort) {
  const double inf = std::numeric_limits<double>::infinity();
  // Repeated lines, lines a rounding or a fraction of the gap apart, and chains of lines each
  // closer than the gap to the next but spanning more.
  const std::vector<double> at = {0,
                                  -0.0,
                                  1e-3,
                                  1e-3,
                                  2e-3,
                                  2e-3 + 5e-7,
                                  2e-3 + 6e-6,
                                  2e-3 + 1.2e-5,
                                  2e-3 + 1.8e-5,
                                  0.02,
                                  0.020000000000000004,
                                  4e-3,
                                  7e-3,
                                  -1e-3,
                                  51.0};
  const std::vector<double> odd = {kNan, inf, MergedMeshLine, MergedMeshLine - 1e-7, 6e4};
  const std::vector<double> gaps = {1e-5, 1e-6, 1e-3, 0, -1, kNan, 6e4};
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    std::vector<double> lines;
    const int count = dice.Int(0, 30);
    for (int k = 0; k < count; ++k)
      lines.push_back(dice.Chance(0.02) ? dice.Pick(odd) : dice.Pick(at));
    const double gap = seed % 5 == 0 ? dice.Pick(gaps) : 1e-5;
    int mineLast = count - 1, theirLast = count - 1, zLast = -1;
    TMeshLines mine{lines, {}};
    std::vector<double> theirs = lines;
    SortMeshLines(mine, mineLast, zLast, gap, gap);
    reference::SortMeshLines(theirs, theirLast, gap);
    ASSERT_EQ(mineLast, theirLast);
    ASSERT_EQ(mine.x.size(), theirs.size());
    for (std::size_t k = 0; k < theirs.size(); ++k) // bit for bit: 0 is not -0, NaN is NaN
      ASSERT_EQ(std::memcmp(&mine.x[k], &theirs[k], sizeof(double)), 0) << k;
  }
}

// Lines closer than the gap in long runs, where the bubble sort's merges depend on the order the
// lines come in: dense random lines (some exactly a gap, or a fraction of one, apart; some equal,
// some 0 and -0), the order the generators give (sorted lines, then an interval's subdivision
// lines appended), a staircase's repeated coordinates, falling lines and blocks given again.
TEST_F(MeshCleanupEquivalenceTest, LongRunsOfCloseLinesMergeAsByTheBubbleSort) {
  const double gap = 1e-5;
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    const int count = dice.Int(2, 300);
    const double span = dice.Int(1, 40) * gap;
    std::vector<double> lines;
    switch (seed % 5) {
    case 0: // dense, on a grid that makes ties and exact gaps
      for (int k = 0; k < count; ++k)
        lines.push_back(dice.Chance(0.05) ? -0.0 : dice.Int(0, 70) * span / 70);
      break;
    case 1: { // kept lines, then each interval subdivided in cells finer than the gap
      const double cell = gap / dice.Int(2, 9);
      for (double c = 0; c < span; c += dice.Int(1, 30) * gap / 3)
        lines.push_back(c);
      const std::size_t kept = lines.size();
      for (std::size_t k = 0; k + 1 < kept && static_cast<int>(lines.size()) < count; ++k) {
        double prev = lines[k];
        for (double c = lines[k] + cell; c < lines[k + 1] - 1e-12; c += cell)
          lines.push_back(prev = c);
        lines.push_back((prev + lines[k + 1]) / 2);
      }
      break;
    }
    case 2: // a staircase: each coordinate twice, rising by steps of a tenth to three gaps
      for (double c = 0; static_cast<int>(lines.size()) < count; c += dice.Int(1, 30) * gap / 10) {
        lines.push_back(c);
        lines.push_back(c);
      }
      break;
    case 3: // falling, with random steps
      for (double c = span; static_cast<int>(lines.size()) < count; c -= dice.Int(0, 20) * gap / 8)
        lines.push_back(c);
      break;
    default: { // a block of random lines given again and again, as many equal contacts give it
      std::vector<double> block;
      for (int k = dice.Int(1, 6); k > 0; --k)
        block.push_back(dice.Int(0, 40) * span / 40);
      for (int k = 0; k < count; ++k)
        lines.push_back(dice.Chance(0.2) ? dice.Int(0, 40) * span / 40
                                         : block[static_cast<std::size_t>(k) % block.size()]);
    }
    }
    const int last = static_cast<int>(lines.size()) - 1;
    int mineLast = last, theirLast = last, zLast = -1;
    TMeshLines mine{lines, {}};
    std::vector<double> theirs = lines;
    SortMeshLines(mine, mineLast, zLast, gap, gap);
    reference::SortMeshLines(theirs, theirLast, gap);
    ASSERT_EQ(mineLast, theirLast);
    ASSERT_EQ(mine.x.size(), theirs.size());
    for (std::size_t k = 0; k < theirs.size(); ++k)
      ASSERT_EQ(std::memcmp(&mine.x[k], &theirs[k], sizeof(double)), 0) << k;
  }
}

// Blocks of lines given again many times (the contact points of shapes drawn alike) and handed to
// the sort as one block and its count: the lines kept are those of the blocks given in full, in
// long runs of close lines and short ones, falling or rising, not finite or near the parked value.
TEST_F(MeshCleanupEquivalenceTest, BlocksGivenAgainMergeAsWhenGivenInFull) {
  const double gap = 1e-5;
  const double inf = std::numeric_limits<double>::infinity();
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE(seed);
    Dice dice(seed);
    const double span = dice.Int(1, 30) * gap;
    const auto line = [&] {
      if (dice.Chance(0.01)) return dice.Pick(std::vector<double>{kNan, inf, MergedMeshLine - 1e-7});
      return dice.Chance(0.03) ? -0.0 : dice.Int(0, 60) * span / 60;
    };
    TMeshLines mine;
    int mineLast = -1, zLast = -1;
    std::vector<double> full;
    for (int part = dice.Int(1, 8); part > 0; --part) {
      std::vector<double> block;
      for (int k = dice.Int(1, 6); k > 0; --k)
        block.push_back(line());
      const int copies = dice.Chance(0.5) ? 1 : dice.Int(2, 40);
      AddRepeatedMeshLines(mine.x, mineLast, mine.xRepeats, block, copies);
      for (int k = 0; k < copies; ++k)
        full.insert(full.end(), block.begin(), block.end());
    }
    int fullLast = static_cast<int>(full.size()) - 1;
    SortMeshLines(mine, mineLast, zLast, gap, gap);
    reference::SortMeshLines(full, fullLast, gap);
    ASSERT_EQ(mineLast, fullLast);
    for (int k = 0; k <= mineLast; ++k)
      ASSERT_EQ(std::memcmp(&mine.x[static_cast<std::size_t>(k)], &full[static_cast<std::size_t>(k)],
                            sizeof(double)),
                0)
          << k;
    EXPECT_TRUE(mine.xRepeats.empty());
  }
}

} // namespace quelmar
