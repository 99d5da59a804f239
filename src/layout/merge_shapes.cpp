#include "layout/merge_shapes.h"

#include <vector>

#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

namespace {

constexpr int kMaxPoints = 500; // outline points and tracing passes; beyond, the outline is open

bool HasPorts(const TMyShape& s) {
  return s.PortL >= 0 || s.PortR >= 0 || s.PortT >= 0 || s.PortB >= 0 || s.InternalPortV >= 0 ||
         s.InternalPortH >= 0 || s.ViaPort >= 0;
}

bool Inside(TRealPoint p, const TRealPointArray& poly) {
  return PointInPolygon(p.x, p.y, poly.data(), static_cast<int>(poly.size()));
}

struct Hit {
  bool found = false;
  TRealPoint point;
  int edge = 0;
};

// The crossing of the current edge with the other outline that the tracing turns at: the first
// hit, replaced by a later one only when nearer to the last outline point (ties keep the
// earlier); while the outline is still empty, every hit replaces it.
Hit BestHit(TRealPoint a, TRealPoint b, const TRealPointArray& q, const std::vector<TRealPoint>& out) {
  Hit best;
  const int nq = static_cast<int>(q.size());
  for (int j = 0; j < nq; ++j) {
    TRealPoint r1, r2;
    const int res = SegmentIntersection(a, b, q[static_cast<std::size_t>(j)],
                                        q[static_cast<std::size_t>((j + 1) % nq)], r1, r2);
    if (res == SegmentsDisjoint) continue;
    int which = 0;
    TRealPoint cand = r1;
    if (res == SegmentsOverlap && !out.empty()) cand = NearestOfTwo(r1, r2, out.back(), which);
    if (!best.found || out.empty()) {
      best = {true, cand, j};
    } else {
      NearestOfTwo(cand, best.point, out.back(), which);
      if (which == 1) best = {true, cand, j};
    }
  }
  return best;
}

// The traced outline bounds the union: its vertices and edge middles lie in one of the shapes
// and it encloses every vertex of both. Tracing along shared edges can skip a corner or double
// back; such an outline would silently reshape the user's conductor.
bool OutlineBoundsUnion(const std::vector<TRealPoint>& out, const TRealPointArray& a,
                        const TRealPointArray& b) {
  const int n = static_cast<int>(out.size());
  if (n < 3) return false;
  auto inUnion = [&](TRealPoint p) { return Inside(p, a) || Inside(p, b); };
  for (int k = 0; k < n; ++k) {
    const TRealPoint p = out[static_cast<std::size_t>(k)];
    const TRealPoint q = out[static_cast<std::size_t>((k + 1) % n)];
    if (!inUnion(p) || !inUnion({(p.x + q.x) / 2, (p.y + q.y) / 2})) return false;
  }
  for (const TRealPointArray* shape : {&a, &b})
    for (const TRealPoint& v : *shape)
      if (!PointInPolygon(v.x, v.y, out.data(), n)) return false;
  return true;
}

} // namespace

bool MergeShapes(TMyShape& first, TMyShape& second, std::string& message) {
  message.clear();
  if (first.DLayer != second.DLayer) {
    message = MergeDifferentLayersText;
    return false;
  }
  if (HasPorts(first) || HasPorts(second)) {
    message = MergeWithPortsText;
    return false;
  }

  const TRealPointArray* P = &first.RPoints; // the outline being walked
  const TRealPointArray* Q = &second.RPoints;
  const TRealPointArray& firstPts = first.RPoints;
  int i = 0;
  bool forward = true, swapped = false, switched = false;
  std::vector<TRealPoint> out;
  int passes = 0;
  while (i < static_cast<int>(P->size()) && static_cast<int>(out.size()) < kMaxPoints &&
         passes < kMaxPoints) {
    ++passes;
    const TRealPointArray& p = *P;
    const TRealPointArray& q = *Q;
    const int np = static_cast<int>(p.size());
    const TRealPoint v = p[static_cast<std::size_t>(i)];
    if (!Inside(v, q) && (out.empty() || !SamePoint(out.back(), v))) out.push_back(v);

    const int next = forward ? (i + 1) % np : (i == 0 ? np - 1 : i - 1);
    const Hit hit = BestHit(v, p[static_cast<std::size_t>(next)], q, out);
    if (hit.found) {
      if (out.empty() || (!SamePoint(hit.point, out.front()) && !SamePoint(hit.point, out.back()))) {
        // Turn onto the other outline at the crossing.
        const TRealPoint h = hit.point;
        if (!IsPolygonVertex(h.x, h.y, firstPts.data(), static_cast<int>(firstPts.size()))) out.push_back(h);
        swapped = !swapped;
        switched = true;
        const int nq = static_cast<int>(q.size());
        int j = hit.edge;
        TRealPoint n = q[static_cast<std::size_t>((j + 1) % nq)];
        if (SamePoint(n, h)) {
          n = q[static_cast<std::size_t>((j + 2) % nq)];
          j = (j + 1) % nq;
        }
        // A probe a thousandth of the way along the other outline: the walk goes on the side
        // that leaves the outline walked so far.
        TRealPoint probe;
        if (IsEqualRel(n.x, h.x)) {
          probe = {h.x, h.y + (n.y - h.y) / 1000};
        } else {
          probe.x = h.x + (n.x - h.x) / 1000;
          probe.y = h.y + (n.y - h.y) / (n.x - h.x) * (probe.x - h.x);
        }
        forward = !Inside(probe, p);
        i = j;
        std::swap(P, Q);
      } else if (SamePoint(hit.point, out.front())) {
        break; // back at the start: the outline is closed
      }
    }
    // Advance along the outline now walked.
    const int n = static_cast<int>(P->size());
    if (forward && !swapped) {
      ++i; // past the first shape's last vertex the walk ends
    } else if (forward) {
      i = (i + 1) % n;
    } else if (!hit.found) {
      --i;
      if (i < 0 && swapped) i = n - 1;
    }
    if (i < 0) break;
  }

  const int count = static_cast<int>(out.size());
  bool ok = count >= 1 && count < kMaxPoints && passes < kMaxPoints;
  // A walk that never met the second outline only traced the first shape: unless the second lies
  // wholly inside the first, accepting it would let the caller delete a shape that was not merged.
  if (ok && !switched)
    for (const TRealPoint& s : second.RPoints)
      if (!Inside(s, firstPts)) ok = false;
  if (ok && !OutlineBoundsUnion(out, firstPts, second.RPoints)) ok = false;
  if (!ok) {
    message = MergeFailedText;
    return false;
  }
  first.Visible = false;
  first.SetShape(TNewShapeType::stNPolygon);
  first.AssignRPoints(out.data(), count, Image1.Width / BoxDimX, Image1.Height / BoxDimZ);
  first.SetFittingRect();
  first.Visible = true;
  return true;
}

} // namespace quelmar
