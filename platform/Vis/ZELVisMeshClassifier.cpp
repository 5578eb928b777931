#include "Vis/ZELVisMeshClassifier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

using Corners = std::array<std::uint32_t, 3>;

std::uint64_t CoordinateBits(double value) {
  return std::bit_cast<std::uint64_t>(value + 0.0); // -0 and +0 are one place
}

std::uint64_t PlaceHash(const ZELMathPoint& point) {
  std::uint64_t hash = CoordinateBits(point.GetX()) * 0x9E3779B97F4A7C15ULL;
  hash ^= CoordinateBits(point.GetY()) * 0xC2B2AE3D27D4EB4FULL;
  hash ^= CoordinateBits(point.GetZ()) * 0x165667B19E3779F9ULL;
  return hash ^ (hash >> 29U);
}

bool SamePlace(const ZELMathPoint& a, const ZELMathPoint& b) {
  return CoordinateBits(a.GetX()) == CoordinateBits(b.GetX()) &&
         CoordinateBits(a.GetY()) == CoordinateBits(b.GetY()) &&
         CoordinateBits(a.GetZ()) == CoordinateBits(b.GetZ());
}

// For each point, the index of the first point at its place.
std::vector<std::uint32_t> Weld(const std::vector<ZELMathPoint>& points) {
  const std::size_t slots = std::bit_ceil(points.size() * 2 + 1);
  const std::size_t mask = slots - 1;
  std::vector<std::uint32_t> table(slots, 0); // point index + 1, 0 for an empty slot
  std::vector<std::uint32_t> place(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::size_t slot = PlaceHash(points[i]) & mask;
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

// The triangles by place, degenerate ones left out; false for an index out
// of range.
bool ToPlaces(const std::vector<std::array<unsigned int, 3>>& triangles,
              const std::vector<std::uint32_t>& place, std::vector<Corners>& kept) {
  kept.reserve(triangles.size());
  for (const auto& triangle : triangles) {
    if (triangle[0] >= place.size() || triangle[1] >= place.size() || triangle[2] >= place.size()) {
      return false;
    }
    const Corners corners{place[triangle[0]], place[triangle[1]], place[triangle[2]]};
    if (corners[0] != corners[1] && corners[1] != corners[2] && corners[2] != corners[0]) {
      kept.push_back(corners);
    }
  }
  return true;
}

// Every directed edge a -> b once, and b -> a once too: the edges leaving
// each place sorted in one array (offsets per place, as a sparse row).
bool EdgesPairUp(const std::vector<Corners>& triangles, std::size_t placeCount) {
  std::vector<std::uint32_t> offsets(placeCount + 1, 0);
  for (const Corners& c : triangles) {
    ++offsets[c[0] + 1];
    ++offsets[c[1] + 1];
    ++offsets[c[2] + 1];
  }
  for (std::size_t i = 0; i < placeCount; ++i) {
    offsets[i + 1] += offsets[i];
  }
  std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
  auto targets = std::make_unique_for_overwrite<std::uint32_t[]>(offsets[placeCount]);
  for (const Corners& c : triangles) {
    targets[fill[c[0]]++] = c[1];
    targets[fill[c[1]]++] = c[2];
    targets[fill[c[2]]++] = c[0];
  }
  for (std::size_t a = 0; a < placeCount; ++a) {
    std::sort(targets.get() + offsets[a], targets.get() + offsets[a + 1]);
  }
  for (std::size_t a = 0; a < placeCount; ++a) {
    for (std::uint32_t i = offsets[a]; i < offsets[a + 1]; ++i) {
      const std::uint32_t b = targets[i];
      if (i + 1 < offsets[a + 1] && targets[i + 1] == b) {
        return false; // a -> b twice: two faces wound alike, or more than two faces
      }
      if (!std::binary_search(targets.get() + offsets[b], targets.get() + offsets[b + 1],
                              static_cast<std::uint32_t>(a))) {
        return false; // an edge of one face only, or of two wound alike
      }
    }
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

// Whether each connected part encloses a clearly positive volume: the
// signed volumes of the tetrahedra from a centre to its triangles.
bool PartsFaceOutwards(const std::vector<ZELMathPoint>& points,
                       const std::vector<Corners>& triangles) {
  std::vector<std::uint32_t> parent(points.size());
  for (std::uint32_t i = 0; i < parent.size(); ++i) {
    parent[i] = i;
  }
  ZELMathPoint low = points[triangles.front()[0]];
  ZELMathPoint high = low;
  for (const Corners& c : triangles) {
    for (const std::uint32_t corner : c) {
      const ZELMathPoint& p = points[corner];
      low = {std::min(low.GetX(), p.GetX()), std::min(low.GetY(), p.GetY()),
             std::min(low.GetZ(), p.GetZ())};
      high = {std::max(high.GetX(), p.GetX()), std::max(high.GetY(), p.GetY()),
              std::max(high.GetZ(), p.GetZ())};
    }
    parent[Root(parent, c[1])] = Root(parent, c[0]);
    parent[Root(parent, c[2])] = Root(parent, c[0]);
  }
  const double cx = 0.5 * (low.GetX() + high.GetX());
  const double cy = 0.5 * (low.GetY() + high.GetY());
  const double cz = 0.5 * (low.GetZ() + high.GetZ());
  std::vector<double> volume(points.size(), 0.0); // six times each part's, at its root
  for (const Corners& c : triangles) {
    const ZELMathPoint& a = points[c[0]];
    const ZELMathPoint& b = points[c[1]];
    const ZELMathPoint& d = points[c[2]];
    const double ax = a.GetX() - cx, ay = a.GetY() - cy, az = a.GetZ() - cz;
    const double bx = b.GetX() - cx, by = b.GetY() - cy, bz = b.GetZ() - cz;
    const double dx = d.GetX() - cx, dy = d.GetY() - cy, dz = d.GetZ() - cz;
    volume[Root(parent, c[0])] +=
        ax * (by * dz - bz * dy) + ay * (bz * dx - bx * dz) + az * (bx * dy - by * dx);
  }
  // Far below any real part's volume, far above rounding in a flat one.
  const double size =
      std::max({high.GetX() - low.GetX(), high.GetY() - low.GetY(), high.GetZ() - low.GetZ()});
  const double least = 1e-9 * size * size * size;
  return std::all_of(triangles.begin(), triangles.end(),
                     [&](const Corners& c) { return volume[Root(parent, c[0])] > least; });
}

} // namespace

bool ZELVisMeshClassifier::IsClosed(const std::vector<ZELMathPoint>& points,
                                    const std::vector<std::array<unsigned int, 3>>& triangles) {
  const std::vector<std::uint32_t> place = Weld(points);
  std::vector<Corners> kept;
  if (!ToPlaces(triangles, place, kept) || kept.empty()) {
    return false;
  }
  return EdgesPairUp(kept, points.size()) && PartsFaceOutwards(points, kept);
}
