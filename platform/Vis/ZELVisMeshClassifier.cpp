#include "Vis/ZELVisMeshClassifier.h"

#include "System/ZELThreadPool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using Corners = std::array<std::uint32_t, 3>;

std::uint64_t CoordinateBits(double value) {
  return std::bit_cast<std::uint64_t>(value + 0.0); // -0 and +0 are one place
}

// A hash of the place whose top bits spread points evenly even when their
// coordinates are whole numbers (whose low bits are all zero).
std::uint64_t PlaceHash(const ZELMathPoint& point) {
  std::uint64_t hash = CoordinateBits(point.GetX()) * 0x9E3779B97F4A7C15ULL;
  hash += CoordinateBits(point.GetY()) * 0xC2B2AE3D27D4EB4FULL;
  hash += CoordinateBits(point.GetZ()) * 0x165667B19E3779F9ULL;
  hash ^= hash >> 31U;
  return hash * 0xD6E8FEB86659FD93ULL;
}

bool SamePlace(const ZELMathPoint& a, const ZELMathPoint& b) {
  return CoordinateBits(a.GetX()) == CoordinateBits(b.GetX()) &&
         CoordinateBits(a.GetY()) == CoordinateBits(b.GetY()) &&
         CoordinateBits(a.GetZ()) == CoordinateBits(b.GetZ());
}

// Meshes go to the pool's threads in pieces of this many points, triangles
// or edge lists: a piece outweighs handing it out, and a million triangles
// keep every thread busy. A mesh of one piece is classified on its caller.
constexpr std::size_t PieceSize = std::size_t{1} << 14U;

template <typename Work> void ForPieces(std::size_t count, const Work& work) {
  ZELThreadPool::GetPool().RunPieces(count, PieceSize, work);
}

// Whether `check` holds for every piece.
template <typename Check> bool AllPieces(std::size_t count, const Check& check) {
  std::atomic<bool> all = true;
  ForPieces(count, [&](std::size_t from, std::size_t to) {
    if (all.load(std::memory_order_relaxed) && !check(from, to)) {
      all.store(false, std::memory_order_relaxed);
    }
  });
  return all.load();
}

// An array of counts and indices that the pieces share: written by atomic
// operations, relaxed, as nothing else is published through them.
std::atomic_ref<std::uint32_t> Shared(std::uint32_t& value) {
  return std::atomic_ref<std::uint32_t>(value);
}

std::unique_ptr<std::uint32_t[]> Filled(std::size_t count, const auto& value) {
  auto array = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  ForPieces(count, [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      array[i] = value(i);
    }
  });
  return array;
}

// For each point, the index of the first point at its place: open
// addressing on the hash's top bits, at most half the slots full, so that a
// point seen for the first time mostly finds an empty slot at once. The
// table is cut into regions by those top bits, each probed within itself
// and filled by one thread: the points are first sorted by region (a
// counting sort, piece by piece, which keeps them in order), so that each
// region meets its points in order and keeps the first at each place,
// without a lock, and its slots stay in the thread's cache.
class ZELVisWeld {
public:
  explicit ZELVisWeld(const std::vector<ZELMathPoint>& points)
      : Points(points), Slots(std::bit_ceil(points.size() * 2 + 2)),
        Shift(static_cast<unsigned int>(64 - std::countr_zero(Slots))),
        RegionSlots(std::max<std::size_t>(Slots / MaxRegions, MinRegionSlots)),
        Regions(Slots / std::min(Slots, RegionSlots)) {}

  // The place of each point.
  std::unique_ptr<std::uint32_t[]> Places() const {
    const std::size_t pieces = (Points.size() + PieceSize - 1) / PieceSize;
    // starts[piece * Regions + region]: where the piece's points of the
    // region go in `sorted`, counted first, then the running place.
    std::vector<std::uint32_t> starts(pieces * Regions + 1, 0);
    ForPieces(Points.size(), [&](std::size_t from, std::size_t to) {
      std::uint32_t* counts = &starts[from / PieceSize * Regions + 1];
      for (std::size_t i = from; i < to; ++i) {
        ++counts[RegionOf(Points[i])];
      }
    });
    // Region by region, piece by piece within each: the points stay in order.
    std::uint32_t total = 0;
    std::vector<std::uint32_t> regionStarts(Regions + 1, 0);
    for (std::size_t region = 0; region < Regions; ++region) {
      regionStarts[region] = total;
      for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::uint32_t count = starts[piece * Regions + region + 1];
        starts[piece * Regions + region + 1] = total;
        total += count;
      }
    }
    regionStarts[Regions] = total;
    auto sorted = std::make_unique_for_overwrite<std::uint32_t[]>(Points.size());
    ForPieces(Points.size(), [&](std::size_t from, std::size_t to) {
      std::uint32_t* next = &starts[from / PieceSize * Regions + 1];
      for (std::size_t i = from; i < to; ++i) {
        sorted[next[RegionOf(Points[i])]++] = static_cast<std::uint32_t>(i);
      }
    });
    auto place = std::make_unique_for_overwrite<std::uint32_t[]>(Points.size());
    auto table = std::make_unique_for_overwrite<std::uint32_t[]>(Slots);
    ZELThreadPool::GetPool().Run(Regions, [&](std::size_t region) {
      FillRegion(region, table.get(), &sorted[regionStarts[region]],
                 &sorted[regionStarts[region + 1]], place.get());
    });
    return place;
  }

private:
  // Regions of the table: at most this many, and at least this many slots each.
  static constexpr std::size_t MaxRegions = 256;
  static constexpr std::size_t MinRegionSlots = std::size_t{1} << 12U;

  [[nodiscard]] std::size_t FirstSlot(const ZELMathPoint& point) const {
    return static_cast<std::size_t>(PlaceHash(point) >> Shift);
  }
  [[nodiscard]] std::size_t RegionOf(const ZELMathPoint& point) const {
    return FirstSlot(point) / RegionSlots;
  }

  // The places of the region's points, given in order; slots hold a point
  // index + 1, 0 when empty.
  void FillRegion(std::size_t region, std::uint32_t* table, const std::uint32_t* from,
                  const std::uint32_t* to, std::uint32_t* place) const {
    const std::size_t size = std::min(Slots, RegionSlots);
    std::uint32_t* slots = table + region * size;
    std::fill(slots, slots + size, 0U);
    for (const std::uint32_t* at = from; at != to; ++at) {
      const std::uint32_t i = *at;
      std::size_t slot = FirstSlot(Points[i]) & (size - 1);
      while (slots[slot] != 0 && !SamePlace(Points[slots[slot] - 1], Points[i])) {
        slot = (slot + 1) & (size - 1);
      }
      if (slots[slot] == 0) {
        slots[slot] = i + 1;
      }
      place[i] = slots[slot] - 1;
    }
  }

  const std::vector<ZELMathPoint>& Points;
  std::size_t Slots;
  unsigned int Shift;
  std::size_t RegionSlots;
  std::size_t Regions;
};

// The triangles of a mesh by the places of their corners, those with two
// corners at one place left out.
class ZELVisPlacedFaces {
public:
  ZELVisPlacedFaces(const std::vector<std::array<unsigned int, 3>>& triangles,
                    const std::uint32_t* place, std::size_t points)
      : Triangles(triangles), Place(place), Points(points) {}

  [[nodiscard]] std::size_t GetTriangleCount() const { return Triangles.size(); }
  // Whether every index names a point, some triangle is not degenerate,
  // and the edges may pair up: each edge a -> b adds the hash of {a, b}
  // and each b -> a takes it away again (modulo 2^64), so that edges that
  // pair up leave 0, and a sum other than 0 proves an edge of one face, or
  // of two wound alike. The sum, in any order, is the same.
  [[nodiscard]] bool MayBeClosed() const {
    std::atomic<bool> any = false;
    std::vector<std::uint64_t> sums((Triangles.size() + PieceSize - 1) / PieceSize, 0);
    const bool inRange = AllPieces(Triangles.size(), [&](std::size_t from, std::size_t to) {
      bool found = false;
      std::uint64_t sum = 0;
      for (std::size_t k = from; k < to; ++k) {
        const auto& t = Triangles[k];
        if (t[0] >= Points || t[1] >= Points || t[2] >= Points) {
          return false;
        }
        const Corners c{Place[t[0]], Place[t[1]], Place[t[2]]};
        if (IsFace(c)) {
          found = true;
          sum += EdgeHash(c[0], c[1]) + EdgeHash(c[1], c[2]) + EdgeHash(c[2], c[0]);
        }
      }
      sums[from / PieceSize] = sum;
      if (found) {
        any.store(true, std::memory_order_relaxed);
      }
      return true;
    });
    std::uint64_t total = 0;
    for (const std::uint64_t sum : sums) {
      total += sum;
    }
    return inRange && any.load() && total == 0;
  }
  // Calls `visit` with the index and the corners of each face among the
  // triangles [from, to), once MayBeClosed().
  template <typename Visit> void ForEach(std::size_t from, std::size_t to, Visit visit) const {
    for (std::size_t k = from; k < to; ++k) {
      const auto& t = Triangles[k];
      const Corners c{Place[t[0]], Place[t[1]], Place[t[2]]};
      if (IsFace(c)) {
        visit(k, c);
      }
    }
  }

private:
  static bool IsFace(const Corners& c) { return c[0] != c[1] && c[1] != c[2] && c[2] != c[0]; }
  // The hash of the edge's two places, added going up and taken away going down.
  static std::uint64_t EdgeHash(std::uint32_t from, std::uint32_t to) {
    std::uint64_t hash =
        (std::uint64_t{std::min(from, to)} << 32U | std::max(from, to)) * 0x9E3779B97F4A7C15ULL;
    hash ^= hash >> 29U;
    hash *= 0xBF58476D1CE4E5B9ULL;
    hash ^= hash >> 32U;
    return from < to ? hash : 0 - hash;
  }

  const std::vector<std::array<unsigned int, 3>>& Triangles;
  const std::uint32_t* Place;
  std::size_t Points;
};

// Lists up to this long are sorted in place by insertion, without a call.
constexpr std::ptrdiff_t ShortList = 16;

void SortList(std::uint32_t* from, std::uint32_t* end) {
  if (end - from > ShortList) {
    std::sort(from, end);
    return;
  }
  for (std::uint32_t* next = from + 1; next < end; ++next) {
    const std::uint32_t value = *next;
    std::uint32_t* place = next;
    for (; place != from && place[-1] > value; --place) {
      *place = place[-1];
    }
    *place = value;
  }
}

// Whether each sorted list of the places [from, to) holds exact pairs.
bool ListsPairUp(std::uint32_t* entries, const std::uint32_t* ends, std::size_t from,
                 std::size_t to) {
  std::uint32_t start = from == 0 ? 0 : ends[from - 1];
  for (std::size_t i = from; i < to; ++i) {
    const std::uint32_t end = ends[i];
    if ((end - start) % 2 != 0) {
      return false;
    }
    SortList(entries + start, entries + end);
    for (std::uint32_t k = start; k < end; k += 2) {
      if (entries[k] % 2 != 0 || entries[k + 1] != entries[k] + 1 ||
          (k + 2 < end && entries[k + 2] / 2 == entries[k] / 2)) {
        return false;
      }
    }
    start = end;
  }
  return true;
}

// Every directed edge a -> b once and b -> a once. Each edge is kept in the
// list of its lower place as the higher place times two plus its direction;
// sorted, a list must then hold exact pairs (2 h, 2 h + 1): a missing half is
// an edge of one face (or of two wound alike), a third entry a third face.
// The lists are counted and filled by all threads at once, so an entry's
// place in its list depends on which came first; sorting undoes that.
bool EdgesPairUp(const ZELVisPlacedFaces& faces, std::size_t placeCount) {
  const std::size_t triangles = faces.GetTriangleCount();
  auto offsets = Filled(placeCount + 1, [](std::size_t) { return 0U; });
  ForPieces(triangles, [&](std::size_t from, std::size_t to) {
    faces.ForEach(from, to, [&](std::size_t, const Corners& c) {
      Shared(offsets[std::min(c[0], c[1]) + 1]).fetch_add(1, std::memory_order_relaxed);
      Shared(offsets[std::min(c[1], c[2]) + 1]).fetch_add(1, std::memory_order_relaxed);
      Shared(offsets[std::min(c[2], c[0]) + 1]).fetch_add(1, std::memory_order_relaxed);
    });
  });
  for (std::size_t i = 0; i < placeCount; ++i) {
    offsets[i + 1] += offsets[i];
  }
  auto entries = std::make_unique_for_overwrite<std::uint32_t[]>(offsets[placeCount]);
  // Filling moves each list's offset to its end: offsets[i] is then where
  // list i + 1 starts, and list 0 starts at 0.
  const auto add = [&](std::uint32_t from, std::uint32_t to) {
    const std::uint32_t low = std::min(from, to);
    entries[Shared(offsets[low]).fetch_add(1, std::memory_order_relaxed)] =
        std::max(from, to) * 2U + (from < to ? 0U : 1U);
  };
  ForPieces(triangles, [&](std::size_t from, std::size_t to) {
    faces.ForEach(from, to, [&](std::size_t, const Corners& c) {
      add(c[0], c[1]);
      add(c[1], c[2]);
      add(c[2], c[0]);
    });
  });
  return AllPieces(placeCount, [&](std::size_t from, std::size_t to) {
    return ListsPairUp(entries.get(), offsets.get(), from, to);
  });
}

// The parts of a mesh as a forest whose every link goes from a higher
// point to a lower one, joined by all threads at once: a root changes only
// by an exchange that finds it still a root, and every link only ever
// moves lower, so each part ends as one tree under its lowest point.
class ZELVisParts {
public:
  explicit ZELVisParts(std::size_t points)
      : Count(points),
        Parent(Filled(points, [](std::size_t i) { return static_cast<std::uint32_t>(i); })) {}

  void Join(std::uint32_t a, std::uint32_t b) {
    for (;;) {
      a = Root(a);
      b = Root(b);
      if (a == b) {
        return;
      }
      const std::uint32_t high = std::max(a, b);
      std::uint32_t expected = high;
      if (Shared(Parent[high])
              .compare_exchange_strong(expected, std::min(a, b), std::memory_order_relaxed)) {
        return;
      }
    }
  }

  // Each point's number of its part, counted from 0 in the order of the
  // parts' lowest points, so that the sums per part stay few and near;
  // answers the count of parts.
  std::uint32_t Number(std::unique_ptr<std::uint32_t[]>& part) {
    ForPieces(Count, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        Shared(Parent[i]).store(Root(static_cast<std::uint32_t>(i)), std::memory_order_relaxed);
      }
    });
    // A root comes before its other points, so its number is given first.
    std::uint32_t parts = 0;
    for (std::size_t i = 0; i < Count; ++i) {
      Parent[i] = Parent[i] == i ? parts++ : Parent[Parent[i]];
    }
    part = std::move(Parent);
    return parts;
  }

private:
  std::uint32_t Root(std::uint32_t i) {
    for (;;) {
      const std::uint32_t parent = Shared(Parent[i]).load(std::memory_order_relaxed);
      if (parent == i) {
        return i;
      }
      const std::uint32_t above = Shared(Parent[parent]).load(std::memory_order_relaxed);
      if (above != parent) {
        // Path halving; a lost race leaves a link that is still right.
        std::uint32_t expected = parent;
        Shared(Parent[i]).compare_exchange_weak(expected, above, std::memory_order_relaxed);
      }
      i = above;
    }
  }

  std::size_t Count;
  std::unique_ptr<std::uint32_t[]> Parent;
};

// Whether each connected part encloses a clearly positive volume: the sum
// of the signed volumes of the tetrahedra from the middle of the box to its
// faces, against the sum of their sizes, so that a small part counts as
// much as a large one and a flat part (whose volumes cancel) not at all.
// The tetrahedra are worked out on all threads; their sums are taken in
// the order of the faces, so that they round the same whatever the threads.
bool PartsFaceOutwards(const std::vector<ZELMathPoint>& points, const ZELVisPlacedFaces& faces,
                       const ZELMathPoint& low, const ZELMathPoint& high) {
  const std::size_t triangles = faces.GetTriangleCount();
  ZELVisParts forest(points.size());
  ForPieces(triangles, [&](std::size_t from, std::size_t to) {
    faces.ForEach(from, to, [&](std::size_t, const Corners& c) {
      forest.Join(c[0], c[1]);
      forest.Join(c[0], c[2]);
    });
  });
  std::unique_ptr<std::uint32_t[]> part;
  const std::uint32_t parts = forest.Number(part);
  const double cx = 0.5 * (low.GetX() + high.GetX());
  const double cy = 0.5 * (low.GetY() + high.GetY());
  const double cz = 0.5 * (low.GetZ() + high.GetZ());
  constexpr std::uint32_t noFace = 0xFFFFFFFFU;
  auto partOf = std::make_unique_for_overwrite<std::uint32_t[]>(triangles);
  auto tetrahedra = std::make_unique_for_overwrite<double[]>(triangles);
  ForPieces(triangles, [&](std::size_t from, std::size_t to) {
    std::fill(partOf.get() + from, partOf.get() + to, noFace);
    faces.ForEach(from, to, [&](std::size_t k, const Corners& c) {
      const ZELMathPoint& a = points[c[0]];
      const ZELMathPoint& b = points[c[1]];
      const ZELMathPoint& d = points[c[2]];
      const double ax = a.GetX() - cx, ay = a.GetY() - cy, az = a.GetZ() - cz;
      const double bx = b.GetX() - cx, by = b.GetY() - cy, bz = b.GetZ() - cz;
      const double dx = d.GetX() - cx, dy = d.GetY() - cy, dz = d.GetZ() - cz;
      tetrahedra[k] =
          ax * (by * dz - bz * dy) + ay * (bz * dx - bx * dz) + az * (bx * dy - by * dx);
      partOf[k] = part[c[0]];
    });
  });
  struct Volume {
    double Signed = 0.0; // six times the part's
    double Size = 0.0;   // six times the tetrahedra's, whatever their sign
    bool HasFaces = false;
  };
  std::vector<Volume> volume(parts);
  for (std::size_t k = 0; k < triangles; ++k) {
    if (partOf[k] != noFace) {
      Volume& sum = volume[partOf[k]];
      sum.Signed += tetrahedra[k];
      sum.Size += std::fabs(tetrahedra[k]);
      sum.HasFaces = true;
    }
  }
  // Far below any real part's share, far above rounding in a flat one.
  constexpr double least = 1e-9;
  return std::all_of(volume.begin(), volume.end(), [](const Volume& sum) {
    return !sum.HasFaces || sum.Signed > least * sum.Size;
  });
}

} // namespace

bool ZELVisMeshClassifier::IsClosed(const std::vector<ZELMathPoint>& points,
                                    const std::vector<std::array<unsigned int, 3>>& triangles,
                                    const ZELMathPoint& low, const ZELMathPoint& high) {
  if (points.size() >= 0x80000000U) {
    return false; // beyond what the edge lists hold (a place times two); drawn as open, never wrong
  }
  const std::unique_ptr<std::uint32_t[]> place = ZELVisWeld(points).Places();
  const ZELVisPlacedFaces faces(triangles, place.get(), points.size());
  return faces.MayBeClosed() && EdgesPairUp(faces, points.size()) &&
         PartsFaceOutwards(points, faces, low, high);
}
