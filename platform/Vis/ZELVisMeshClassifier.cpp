#include "Vis/ZELVisMeshClassifier.h"

#include "System/ZELThreadPool.h"

#include <algorithm>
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

// For each point, the index of the first point at its place: open
// addressing on the hash's top bits, at most half the slots full, so that a
// point seen for the first time mostly finds an empty slot at once.
std::vector<std::uint32_t> Weld(const std::vector<ZELMathPoint>& points) {
  const std::size_t slots = std::bit_ceil(points.size() * 2 + 2);
  const auto shift = static_cast<unsigned int>(64 - std::countr_zero(slots));
  const std::size_t mask = slots - 1;
  std::vector<std::uint32_t> table(slots, 0); // point index + 1; 0 for an empty slot
  std::vector<std::uint32_t> place(points.size());
  constexpr std::size_t ahead = 16; // slots asked for early, so that their misses overlap
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i + ahead < points.size()) {
      __builtin_prefetch(&table[static_cast<std::size_t>(PlaceHash(points[i + ahead]) >> shift)]);
    }
    auto slot = static_cast<std::size_t>(PlaceHash(points[i]) >> shift);
    while (table[slot] != 0 && !SamePlace(points[table[slot] - 1], points[i])) {
      slot = (slot + 1) & mask;
    }
    if (table[slot] == 0) {
      table[slot] = static_cast<std::uint32_t>(i + 1);
    }
    place[i] = table[slot] - 1;
  }
  return place;
}

// The triangles of a mesh by the places of their corners, those with two
// corners at one place left out.
class ZELVisPlacedFaces {
public:
  ZELVisPlacedFaces(const std::vector<std::array<unsigned int, 3>>& triangles,
                    const std::vector<std::uint32_t>& place)
      : Triangles(triangles), Place(place) {}

  // Whether every index names a point, and some triangle is not degenerate.
  [[nodiscard]] bool AreValid() const {
    bool any = false;
    for (const auto& t : Triangles) {
      if (t[0] >= Place.size() || t[1] >= Place.size() || t[2] >= Place.size()) {
        return false;
      }
      any = any || IsFace(Corners{Place[t[0]], Place[t[1]], Place[t[2]]});
    }
    return any;
  }
  // Calls `visit` with the corners of each face, once AreValid().
  template <typename Visit> void ForEach(Visit visit) const {
    for (const auto& t : Triangles) {
      const Corners c{Place[t[0]], Place[t[1]], Place[t[2]]};
      if (IsFace(c)) {
        visit(c);
      }
    }
  }

private:
  static bool IsFace(const Corners& c) { return c[0] != c[1] && c[1] != c[2] && c[2] != c[0]; }

  const std::vector<std::array<unsigned int, 3>>& Triangles;
  const std::vector<std::uint32_t>& Place;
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

// Every directed edge a -> b once and b -> a once. Each edge is kept in the
// list of its lower place as the higher place times two plus its direction;
// sorted, a list must then hold exact pairs (2 h, 2 h + 1): a missing half is
// an edge of one face (or of two wound alike), a third entry a third face.
bool EdgesPairUp(const ZELVisPlacedFaces& faces, std::size_t placeCount) {
  std::vector<std::uint32_t> offsets(placeCount + 1, 0);
  faces.ForEach([&](const Corners& c) {
    ++offsets[std::min(c[0], c[1]) + 1];
    ++offsets[std::min(c[1], c[2]) + 1];
    ++offsets[std::min(c[2], c[0]) + 1];
  });
  for (std::size_t i = 0; i < placeCount; ++i) {
    offsets[i + 1] += offsets[i];
  }
  auto entries = std::make_unique_for_overwrite<std::uint32_t[]>(offsets[placeCount]);
  // Filling moves each list's offset to its end: offsets[i] is then where
  // list i + 1 starts, and list 0 starts at 0.
  const auto add = [&](std::uint32_t from, std::uint32_t to) {
    const std::uint32_t low = std::min(from, to);
    entries[offsets[low]++] = std::max(from, to) * 2U + (from < to ? 0U : 1U);
  };
  faces.ForEach([&](const Corners& c) {
    add(c[0], c[1]);
    add(c[1], c[2]);
    add(c[2], c[0]);
  });
  std::uint32_t start = 0;
  for (std::size_t i = 0; i < placeCount; ++i) {
    const std::uint32_t end = offsets[i];
    if ((end - start) % 2 != 0) {
      return false;
    }
    SortList(entries.get() + start, entries.get() + end);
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

std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]]; // path halving
    i = parent[i];
  }
  return i;
}

// Puts the parts of a and b together under the lower root, which keeps the
// trees of a mesh whose points come in order shallow.
void Join(std::vector<std::uint32_t>& part, std::uint32_t a, std::uint32_t b) {
  const std::uint32_t first = Root(part, a);
  const std::uint32_t second = Root(part, b);
  if (first < second) {
    part[second] = first;
  } else {
    part[first] = second;
  }
}

// Replaces each point's root by the number of its part, counted from 0 in
// the order the parts are met, so that the sums per part stay few and near;
// the count of parts. A number is marked by the top bit until all are given.
std::uint32_t NumberParts(std::vector<std::uint32_t>& part) {
  constexpr std::uint32_t numbered = 0x80000000U;
  for (std::uint32_t i = 0; i < part.size(); ++i) {
    part[i] = Root(part, i); // each point straight to its root
  }
  std::uint32_t parts = 0;
  for (std::uint32_t i = 0; i < part.size(); ++i) {
    if ((part[i] & numbered) != 0) {
      continue; // a root numbered when one of its points came first
    }
    const std::uint32_t root = part[i];
    if ((part[root] & numbered) == 0) {
      part[root] = numbered | parts++;
    }
    part[i] = part[root];
  }
  for (std::uint32_t& number : part) {
    number &= ~numbered;
  }
  return parts;
}

// Whether each connected part encloses a clearly positive volume: the sum
// of the signed volumes of the tetrahedra from the middle of the box to its
// faces, against the sum of their sizes, so that a small part counts as
// much as a large one and a flat part (whose volumes cancel) not at all.
bool PartsFaceOutwards(const std::vector<ZELMathPoint>& points, const ZELVisPlacedFaces& faces,
                       const ZELMathPoint& low, const ZELMathPoint& high) {
  std::vector<std::uint32_t> part(points.size());
  for (std::uint32_t i = 0; i < part.size(); ++i) {
    part[i] = i;
  }
  faces.ForEach([&](const Corners& c) {
    Join(part, c[0], c[1]);
    Join(part, c[0], c[2]);
  });
  const std::uint32_t parts = NumberParts(part);
  const double cx = 0.5 * (low.GetX() + high.GetX());
  const double cy = 0.5 * (low.GetY() + high.GetY());
  const double cz = 0.5 * (low.GetZ() + high.GetZ());
  struct Volume {
    double Signed = 0.0; // six times the part's
    double Size = 0.0;   // six times the tetrahedra's, whatever their sign
    bool HasFaces = false;
  };
  std::vector<Volume> volume(parts);
  faces.ForEach([&](const Corners& c) {
    const ZELMathPoint& a = points[c[0]];
    const ZELMathPoint& b = points[c[1]];
    const ZELMathPoint& d = points[c[2]];
    const double ax = a.GetX() - cx, ay = a.GetY() - cy, az = a.GetZ() - cz;
    const double bx = b.GetX() - cx, by = b.GetY() - cy, bz = b.GetZ() - cz;
    const double dx = d.GetX() - cx, dy = d.GetY() - cy, dz = d.GetZ() - cz;
    const double tetrahedron =
        ax * (by * dz - bz * dy) + ay * (bz * dx - bx * dz) + az * (bx * dy - by * dx);
    Volume& sum = volume[part[c[0]]];
    sum.Signed += tetrahedron;
    sum.Size += std::fabs(tetrahedron);
    sum.HasFaces = true;
  });
  // Far below any real part's share, far above rounding in a flat one.
  constexpr double least = 1e-9;
  return std::all_of(volume.begin(), volume.end(), [](const Volume& sum) {
    return !sum.HasFaces || sum.Signed > least * sum.Size;
  });
}

// Meshes of this many triangles or more have their edges and their parts
// checked on two threads at once: below it a thread costs more than it saves.
constexpr std::size_t SideBySide = 1U << 16U;

} // namespace

bool ZELVisMeshClassifier::IsClosed(const std::vector<ZELMathPoint>& points,
                                    const std::vector<std::array<unsigned int, 3>>& triangles,
                                    const ZELMathPoint& low, const ZELMathPoint& high) {
  if (points.size() >= 0x80000000U) {
    return false; // beyond what the part numbers hold; drawn as open, which is never wrong
  }
  const std::vector<std::uint32_t> place = Weld(points);
  const ZELVisPlacedFaces faces(triangles, place);
  if (!faces.AreValid()) {
    return false;
  }
  if (triangles.size() < SideBySide) {
    return EdgesPairUp(faces, points.size()) && PartsFaceOutwards(points, faces, low, high);
  }
  // The two checks read the same faces and write nothing they share: two
  // parts of one job on the process's pool.
  bool pairs = false;
  bool outwards = false;
  ZELThreadPool::GetPool().Run(2, [&](std::size_t part) {
    if (part == 0) {
      pairs = EdgesPairUp(faces, points.size());
    } else {
      outwards = PartsFaceOutwards(points, faces, low, high);
    }
  });
  return pairs && outwards;
}
