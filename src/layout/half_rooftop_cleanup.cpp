// The half rooftops after meshing: halves that duplicate a rooftop go, opposite halves with a
// common peak join into rooftops (each new one first of its level), and the halves left that lie
// neither at a side wall nor under a port go. The rules are those of searches that scan every
// pair and begin again after each change; here each search looks only at the cells that share the
// peak (found through buckets) and remembers which halves had no partner, the rooftops are placed
// once at the end where the insertions one by one would have put them, and the ports are
// renumbered once: the same cells in the same order, in time that grows with the cells.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "layout/cell_index.h"
#include "layout/cell_material.h"
#include "layout/contacts.h"
#include "layout/mesh_cleanup.h"
#include "layout/port_renumbering.h"
#include "layout/position_tree.h"
#include "layout/rooftop_family.h"
#include "layout/solver_values.h"
#include "numerics/geometry.h"

namespace quelmar {

namespace {

// What the clean-up needs beyond the coordinates: the box length along the current, the shapes'
// internal ports that feed along it and the point of a rooftop the feeding shape's outline holds.
struct XFamily : XRooftopFamily {
  static double BoxLength() { return BoxDimX; }
  static int InternalSlot(const TMyShape& s) { return s.InternalPortH; }
  static TRealPoint Foot(const Roof& r) { return {r.Supx, r.infz}; }
};

struct ZFamily : ZRooftopFamily {
  static double BoxLength() { return BoxDimZ; }
  static int InternalSlot(const TMyShape& s) { return s.InternalPortV; }
  static TRealPoint Foot(const Roof& r) { return {r.Infx, r.supz}; }
};

int& CtrlLayer2(TElListaJx& r) {
  return r.CtrlLayer2;
}
int& CtrlLayer2(TElListaJz& r) {
  return r.ctrlLayer2;
}

// The first cell of a rooftop takes its material from one half, the second from the other.
template <class Roof, class Half> void CopySet1(Roof& r, const Half& h) {
  r.resistivity1 = h.resistivity;
  r.epsr1 = h.epsr;
  r.scalingResFact1 = h.scalingResFact;
  r.gm1 = h.gm;
  r.tau1 = h.tau;
  r.ctrlPlane1 = h.ctrlPlane;
  r.tand1 = h.tand;
  r.ResistivityExp1 = h.ResistivityExp;
  r.epsrExp1 = h.epsrExp;
  r.gmExp1 = h.gmExp;
  r.tauExp1 = h.tauExp;
  r.tandExp1 = h.tandExp;
  r.MDielectric1 = h.MDielectric;
  r.ForceSkinEffect1 = h.ForceSkinEffect;
  r.MActive1 = h.MActive;
  r.HorizChan1 = h.HorizChan;
  r.ctrlLayer1 = h.ctrlLayer;
}

template <class Roof, class Half> void CopySet2(Roof& r, const Half& h) {
  r.resistivity2 = h.resistivity;
  r.epsr2 = h.epsr;
  r.scalingResFact2 = h.scalingResFact;
  r.gm2 = h.gm;
  r.tau2 = h.tau;
  r.ctrlPlane2 = h.ctrlPlane;
  r.tand2 = h.tand;
  r.ResistivityExp2 = h.ResistivityExp;
  r.epsrExp2 = h.epsrExp;
  r.gmExp2 = h.gmExp;
  r.tauExp2 = h.tauExp;
  r.tandExp2 = h.tandExp;
  r.MDielectric2 = h.MDielectric;
  r.ForceSkinEffect2 = h.ForceSkinEffect;
  r.MActive2 = h.MActive;
  r.HorizChan2 = h.HorizChan;
  CtrlLayer2(r) = h.ctrlLayer;
}

bool EdgePortOf(const TEdgePort& p, bool dir) {
  return p.kind == TKindPort::kEdge && p.Horizontal == dir;
}

// Moves the kept cells of `list` (kept[k]) to its front, in order.
template <class List> void KeepOnly(List& list, const std::vector<char>& kept) {
  std::size_t to = 0;
  for (std::size_t k = 0; k < list.size(); ++k)
    if (kept[k]) list[to++] = std::move(list[k]);
  list.resize(to);
}

template <class F>
void RemoveDuplicateSpecial(std::vector<std::unique_ptr<typename F::Half>>& halves,
                            const std::vector<std::unique_ptr<typename F::Roof>>& rooftops, NfyType& vDim,
                            TPortList& ports) {
  if (halves.empty() || rooftops.empty()) return;
  // A half goes when a rooftop of its interface overlaps it across the current and shares its
  // peak or its outer end. Removing a half changes no other half nor any rooftop: each half is
  // judged on its own.
  TCoordinateIndex byInf, bySup, bySup2;
  for (std::size_t r = 0; r < rooftops.size(); ++r) {
    const typename F::Roof& roof = *rooftops[r];
    byInf.Add(static_cast<int>(r), roof.mDLayer, F::Inf(roof));
    bySup.Add(static_cast<int>(r), roof.mDLayer, F::Sup(roof));
    bySup2.Add(static_cast<int>(r), roof.mDLayer, F::Sup2(roof));
  }
  const int n = static_cast<int>(halves.size());
  std::vector<char> kept(static_cast<std::size_t>(n), 1);
  std::vector<int> order;
  for (int k = 0; k < n; ++k) {
    const typename F::Half& h = *halves[static_cast<std::size_t>(k)];
    bool same = false;
    const auto test = [&](int id) {
      const typename F::Roof& r = *rooftops[static_cast<std::size_t>(id)];
      ++MeshComparisons();
      double lo, hi;
      if (same || r.mDLayer != h.mDLayer ||
          !IntervalsOverlap(F::CrossInf(h), F::CrossSup(h), F::CrossInf(r), F::CrossSup(r), lo, hi))
        return;
      same = F::KeepsFirstCell(h) ? IsEqualRel(F::Inf(h), F::Inf(r)) || IsEqualRel(F::Sup(h), F::Sup(r))
                                  : IsEqualRel(F::Sup2(h), F::Sup2(r)) || IsEqualRel(F::Sup(h), F::Sup(r));
    };
    bySup.ForCandidates(h.mDLayer, F::Sup(h), test);
    if (F::KeepsFirstCell(h))
      byInf.ForCandidates(h.mDLayer, F::Inf(h), test);
    else
      bySup2.ForCandidates(h.mDLayer, F::Sup2(h), test);
    if (!same) continue;
    kept[static_cast<std::size_t>(k)] = 0;
    order.push_back(k);
    AddToLevel(vDim, LevelOfDLayer(h.mDLayer), -1);
  }
  ForgetRemovedCells(
      ports, [](const TEdgePort& p) { return EdgePortOf(p, F::kHorizontal); }, TEraseEntry::Last, n, order);
  KeepOnly(halves, kept);
}

// The ports while halves join: edge ports of the family name halves and lose the joined and stray
// ones; internal ports of the family name rooftops and move up past each new one; a shape's
// internal port on the new rooftop's peak names it. An edge port whose entries name distinct
// halves (as the mesher makes them) follows its halves, an internal port its rooftops; any other
// port has each change played on it as it comes.
class TJoinPorts {
public:
  TJoinPorts(TPortList& ports, bool dir, int halves, int rooftops, const std::vector<int>& pushTargets)
      : ports_(ports), rooftops_(rooftops), kind_(ports.size(), Kind::Other), pushes_(ports.size()),
        references_(static_cast<std::size_t>(halves), 0) {
    std::vector<int> seen(static_cast<std::size_t>(halves), 0);
    int stamp = 0;
    for (std::size_t p = 0; p < ports.size(); ++p) {
      const TEdgePort& port = *ports[p];
      if (port.kind == TKindPort::kInternal && port.Horizontal == dir) {
        kind_[p] = Kind::Internal;
      } else if (EdgePortOf(port, dir)) {
        const bool pushedInto =
            std::find(pushTargets.begin(), pushTargets.end(), static_cast<int>(p)) != pushTargets.end();
        if (!pushedInto && EntriesFollowCells(port.ListaIndici, halves, seen, ++stamp)) {
          kind_[p] = Kind::EdgeFollowing;
          for (const int e : port.ListaIndici)
            ++references_[static_cast<std::size_t>(e)];
        } else {
          kind_[p] = Kind::EdgeReplayed;
        }
      }
    }
  }

  // A rooftop inserted at `pos`; the port at `slot` (-1: none) names it.
  void Inserted(int pos, int slot) {
    const int t = inserted_++;
    if (slot < 0) return;
    const std::size_t s = static_cast<std::size_t>(slot);
    std::vector<int>& v = ports_[s]->ListaIndici;
    if (kind_[s] == Kind::Internal)
      pushes_[s].push_back(t);
    else if (std::find(v.begin(), v.end(), pos) == v.end())
      v.push_back(pos); // an internal port's entries never equal pos once moved up past it
  }

  // The half `id`, at `position` in the list as it stands, goes.
  void HalfRemoved(int position) {
    for (std::size_t p = 0; p < ports_.size(); ++p)
      if (kind_[p] == Kind::EdgeReplayed) ForgetCell(ports_[p]->ListaIndici, position, TEraseEntry::Last);
  }

  // Once every rooftop is in: where the original rooftops and the inserted ones ended up.
  void RooftopsPlaced(const std::vector<int>& originalAt, const std::vector<int>& insertedAt) {
    for (std::size_t p = 0; p < ports_.size(); ++p) {
      if (kind_[p] != Kind::Internal) continue;
      std::vector<int>& v = ports_[p]->ListaIndici;
      // An entry moves up past every insertion at or below it: one naming a rooftop follows it,
      // one beyond the list moves up past all of them, a negative one stays.
      for (int& e : v)
        if (e >= rooftops_)
          e += inserted_;
        else if (e >= 0)
          e = originalAt[static_cast<std::size_t>(e)];
      for (const int t : pushes_[p])
        v.push_back(insertedAt[static_cast<std::size_t>(t)]);
      named_.insert(v.begin(), v.end());
    }
  }

  // Some port of the family names the half `id`, now at `position`.
  bool HalfHasPort(int id, int position) const {
    if (references_[static_cast<std::size_t>(id)] > 0 || named_.count(position) > 0) return true;
    for (std::size_t p = 0; p < ports_.size(); ++p) {
      if (kind_[p] != Kind::EdgeReplayed) continue;
      const std::vector<int>& v = ports_[p]->ListaIndici;
      if (std::find(v.begin(), v.end(), position) != v.end()) return true;
    }
    return false;
  }

  // Once every half that goes has gone: where the others ended up (-1: gone).
  void HalvesPlaced(const std::vector<int>& newPosition) {
    for (std::size_t p = 0; p < ports_.size(); ++p) {
      if (kind_[p] != Kind::EdgeFollowing) continue;
      std::vector<int>& v = ports_[p]->ListaIndici;
      std::size_t kept = 0;
      for (const int e : v)
        if (const int to = newPosition[static_cast<std::size_t>(e)]; to >= 0) v[kept++] = to;
      v.resize(kept);
    }
  }

private:
  enum class Kind { Other, Internal, EdgeFollowing, EdgeReplayed };
  TPortList& ports_;
  int rooftops_;
  int inserted_ = 0;
  std::vector<Kind> kind_;
  std::vector<std::vector<int>> pushes_; // per internal port: the insertions that name it
  std::vector<int> references_;          // per half: following edge entries that name it
  std::unordered_set<int> named_;        // the internal ports' entries, once placed
};

template <class F> class TJoinPass {
public:
  using Half = typename F::Half;
  using Roof = typename F::Roof;
  using Halves = std::vector<std::unique_ptr<Half>>;
  using Rooftops = std::vector<std::unique_ptr<Roof>>;

  TJoinPass(Halves& halves, Rooftops& rooftops, NfyType& vDim, NfyType& vNdim, TPortList& ports)
      : halves_(halves), rooftops_(rooftops), vDim_(vDim), vNdim_(vNdim), ports_(ports),
        n_(static_cast<int>(halves.size())), alive_(static_cast<std::size_t>(n_), 1), living_(n_, true) {
    for (const auto& s : MeshedShapeList()) {
      const int slot = F::InternalSlot(*s);
      if (slot >= 0 && slot < static_cast<int>(ports.size())) feeders_.push_back(s.get());
    }
    for (int id = 0; id < n_; ++id) {
      const Half& h = *halves_[static_cast<std::size_t>(id)];
      (F::KeepsFirstCell(h) ? firsts_ : seconds_).Add(id, h.mDLayer, F::Sup(h));
      unpaired_.insert(unpaired_.end(), id);
    }
  }

  void Run() {
    std::vector<int> pushTargets;
    for (const TMyShape* s : feeders_)
      pushTargets.push_back(F::InternalSlot(*s));
    TJoinPorts ports(ports_, F::kHorizontal, n_, static_cast<int>(rooftops_.size()), pushTargets);
    JoinAll(ports);
    PlaceRooftops(ports);
    RemoveStrays(ports);
  }

private:
  Half& H(int id) const { return *halves_[static_cast<std::size_t>(id)]; }
  int PositionOf(int id) const { return living_.Before(id); }

  // The halves that may pair with `id`: the other kind of half around its peak.
  template <class Visit> void Candidates(int id, Visit&& visit) const {
    const Half& h = H(id);
    (F::KeepsFirstCell(h) ? seconds_ : firsts_).ForCandidates(h.mDLayer, F::Sup(h), [&](int c) {
      if (alive_[static_cast<std::size_t>(c)]) visit(c);
    });
  }

  bool Joinable(int i, int j, double& lo, double& hi) const {
    ++MeshComparisons();
    const Half& a = H(i);
    const Half& b = H(j);
    return i != j && a.mDLayer == b.mDLayer && F::KeepsFirstCell(a) != F::KeepsFirstCell(b) &&
           IsEqualRel(F::Sup(a), F::Sup(b)) &&
           IntervalsOverlap(F::CrossInf(a), F::CrossSup(a), F::CrossInf(b), F::CrossSup(b), lo, hi);
  }

  // The first half in list order that `row` joins with; -1 for none.
  int FirstPartner(int row) const {
    int best = -1;
    Candidates(row, [&](int c) {
      double lo, hi;
      if ((best < 0 || c < best) && Joinable(row, c, lo, hi)) best = c;
    });
    return best;
  }

  // The next join as the scanning search finds it: first the rows before `fromRow` against the
  // half reshaped by the last join, then every pair from row `fromRow` on, in row order.
  bool NextPair(int fromRow, int reshaped, int& i, int& j) {
    const int count = n_ - dead_;
    const int fromId = fromRow < count ? living_.Nth(fromRow) : n_;
    if (reshaped >= 0) {
      int best = -1;
      Candidates(reshaped, [&](int r) {
        double lo, hi;
        if (r < fromId && (best < 0 || r < best) && Joinable(r, reshaped, lo, hi)) best = r;
      });
      if (best >= 0) {
        i = best, j = reshaped;
        return true;
      }
    }
    // A row left out of unpaired_ had no partner when last looked at; only a reshaped half can
    // give it one, and a reshape puts the rows around that half back.
    for (auto it = unpaired_.lower_bound(fromId); it != unpaired_.end();) {
      const int c = FirstPartner(*it);
      if (c < 0) {
        it = unpaired_.erase(it);
        continue;
      }
      i = *it, j = c;
      return true;
    }
    return false;
  }

  void Kill(int id, TJoinPorts& ports) {
    ports.HalfRemoved(PositionOf(id));
    alive_[static_cast<std::size_t>(id)] = 0;
    living_.Add(id, -1);
    ++dead_;
    unpaired_.erase(id);
  }

  void JoinAll(TJoinPorts& ports) {
    int fromRow = 0, reshaped = -1;
    int i = -1, j = -1;
    while (NextPair(fromRow, reshaped, i, j)) {
      const int rowAt = PositionOf(i), columnAt = PositionOf(j);
      double lo = 0, hi = 0;
      Joinable(i, j, lo, hi);
      const int fi = F::KeepsFirstCell(H(i)) ? i : j;
      const int si = F::KeepsFirstCell(H(i)) ? j : i;
      Half& first = H(fi);
      Half& second = H(si);
      const int level = LevelOfDLayer(first.mDLayer);
      auto roof = std::make_unique<Roof>();
      F::Inf(*roof) = F::Inf(first);
      F::Sup(*roof) = F::Sup(first);
      F::Sup2(*roof) = F::Sup2(second);
      F::L1(*roof) = F::L1(first);
      F::L2(*roof) = F::L2(second);
      roof->mDLayer = first.mDLayer;
      CopySet1(*roof, first);
      CopySet2(*roof, second);
      // The far ends across the current agree: the halves make one whole rooftop.
      const bool whole = std::fabs(lo - hi) / F::BoxLength() < 0.001;
      int absorbed = -1;
      if (whole) {
        F::CrossInf(*roof) = F::CrossInf(first);
        F::CrossSup(*roof) = F::CrossSup(first);
        F::CrossLen(*roof) = F::CrossLen(first);
      } else if (F::CrossLen(second) <= F::CrossLen(first) + 1e-9) {
        F::CrossInf(*roof) = F::CrossInf(second);
        F::CrossSup(*roof) = F::CrossSup(second);
        F::CrossLen(*roof) = F::CrossLen(second);
        F::CrossInf(first) = lo;
        F::CrossSup(first) = hi;
        F::CrossLen(first) = hi - lo;
        absorbed = si;
      } else {
        F::CrossInf(*roof) = F::CrossInf(first);
        F::CrossSup(*roof) = F::CrossSup(first);
        F::CrossLen(*roof) = F::CrossLen(first);
        F::CrossInf(second) = lo;
        F::CrossSup(second) = hi;
        F::CrossLen(second) = hi - lo;
        absorbed = fi;
      }
      roof->SQRTvolume = CellSqrtVolume((F::L1(*roof) + F::L2(*roof)) * F::CrossLen(*roof), roof->mDLayer);
      const int listed = static_cast<int>(rooftops_.size() + inserted_.size());
      const int pos = std::min(LayerStartIndex(level, vNdim_), listed);
      ports.Inserted(pos, FeederSlot(*roof));
      inserted_.push_back({pos, std::move(roof)});
      AddToLevel(vNdim_, level, 1);
      if (whole) {
        AddToLevel(vDim_, level, -1);
        Kill(rowAt < columnAt ? i : j, ports);
        Kill(rowAt < columnAt ? j : i, ports);
        reshaped = -1;
      } else {
        Kill(absorbed, ports);
        reshaped = absorbed == si ? fi : si;
        // The reshaped half may now pair where it did not, as a row or as a partner.
        unpaired_.insert(reshaped);
        Candidates(reshaped, [&](int c) { unpaired_.insert(c); });
      }
      fromRow = std::min(rowAt, columnAt);
    }
  }

  // The slot of the internal port the new rooftop feeds: that of the first shape that feeds it.
  int FeederSlot(const Roof& roof) const {
    for (const TMyShape* s : feeders_)
      if (const int slot =
              FeedingPortSlot(*s, ports_, roof.mDLayer, F::Sup(roof), F::Foot(roof), F::kHorizontal);
          slot >= 0)
        return slot;
    return -1;
  }

  // Each insertion went to its position in the list as it stood: the last one keeps its
  // position in the final list, and each earlier one takes its position among the places the
  // later ones left free.
  void PlaceRooftops(TJoinPorts& ports) {
    const int original = static_cast<int>(rooftops_.size());
    const int total = original + static_cast<int>(inserted_.size());
    std::vector<int> insertedAt(inserted_.size(), 0), originalAt(static_cast<std::size_t>(original), 0);
    if (!inserted_.empty()) {
      TPositionTree free(total, true);
      Rooftops placed(static_cast<std::size_t>(total));
      for (std::size_t t = inserted_.size(); t-- > 0;) {
        const int at = free.Nth(inserted_[t].first);
        free.Add(at, -1);
        insertedAt[t] = at;
        placed[static_cast<std::size_t>(at)] = std::move(inserted_[t].second);
      }
      for (int r = 0, at = 0; r < original; ++r, ++at) {
        while (placed[static_cast<std::size_t>(at)])
          ++at;
        originalAt[static_cast<std::size_t>(r)] = at;
        placed[static_cast<std::size_t>(at)] = std::move(rooftops_[static_cast<std::size_t>(r)]);
      }
      rooftops_ = std::move(placed);
    } else {
      for (int r = 0; r < original; ++r)
        originalAt[static_cast<std::size_t>(r)] = r;
    }
    ports.RooftopsPlaced(originalAt, insertedAt);
  }

  void RemoveStrays(TJoinPorts& ports) {
    std::vector<int> newPosition(static_cast<std::size_t>(n_), -1);
    int position = 0;
    for (int id = 0; id < n_; ++id) {
      if (!alive_[static_cast<std::size_t>(id)]) continue;
      const Half& h = H(id);
      const bool atWall = OnLowWall(F::Inf(h), F::BoxLength()) || OnHighWall(F::Sup2(h), F::BoxLength());
      if (atWall || ports.HalfHasPort(id, position)) {
        newPosition[static_cast<std::size_t>(id)] = position++;
        continue;
      }
      ports.HalfRemoved(position);
      AddToLevel(vDim_, LevelOfDLayer(h.mDLayer), -1);
      alive_[static_cast<std::size_t>(id)] = 0;
    }
    ports.HalvesPlaced(newPosition);
    KeepOnly(halves_, alive_);
  }

  Halves& halves_;
  Rooftops& rooftops_;
  NfyType& vDim_;
  NfyType& vNdim_;
  TPortList& ports_;
  const int n_;
  std::vector<char> alive_;
  TPositionTree living_; // the halves still listed, by their first position
  int dead_ = 0;
  TCoordinateIndex firsts_, seconds_; // by peak, per kind of half
  std::set<int> unpaired_;            // rows that may have a partner
  std::vector<const TMyShape*> feeders_;
  std::vector<std::pair<int, std::unique_ptr<Roof>>> inserted_; // position when inserted, rooftop
};

} // namespace

void RemoveDuplicateSpecialJz(TSpecialJzList& halves, const TJzList& rooftops, NfyType& vDimz,
                              TPortList& ports) {
  RemoveDuplicateSpecial<ZFamily>(halves, rooftops, vDimz, ports);
}

void RemoveDuplicateSpecialJx(TSpecialJxList& halves, const TJxList& rooftops, NfyType& vDimx,
                              TPortList& ports) {
  RemoveDuplicateSpecial<XFamily>(halves, rooftops, vDimx, ports);
}

void JoinHalfRooftopsX(TSpecialJxList& halves, TJxList& rooftops, NfyType& vDimx, NfyType& vNdimx,
                       TPortList& ports) {
  TJoinPass<XFamily>(halves, rooftops, vDimx, vNdimx, ports).Run();
}

void JoinHalfRooftopsZ(TSpecialJzList& halves, TJzList& rooftops, NfyType& vDimz, NfyType& vNDimz,
                       TPortList& ports) {
  TJoinPass<ZFamily>(halves, rooftops, vDimz, vNDimz, ports).Run();
}

} // namespace quelmar
