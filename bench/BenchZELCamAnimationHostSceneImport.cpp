// Importing a scene of about a million triangles, as a person's .glb and as
// the same scene in OBJ: the whole import (read, checked, built into the
// viewer's scene) against the reader's parse of the .glb alone (tinygltf's
// parse of its bytes and their digest, which every import needs), and the
// OBJ import against the .glb import.

#include "ZELBenchRatio.h"

#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfScene.h"
#include "ZELCamAnimationHostObjScene.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A grid of Side x Side quads, two triangles each: 1,002,528 triangles.
constexpr std::uint32_t Side = 708;
// A row of 708 quads has 709 corners, so the grid has 709 x 709 = 502,681 points.
constexpr std::uint32_t Points = (Side + 1) * (Side + 1);

// The remainder runs from 0 to 16, so heights stay within 0 to 0.16, under the 1 given as the
// upper y bound in the .glb's JSON. For x = 2, z = 1: 27 % 17 = 10, height 0.1.
float Height(std::uint32_t x, std::uint32_t z) {
  return static_cast<float>((x * 7 + z * 13) % 17) * 0.01F; // a little relief
}

std::vector<std::uint32_t> Indices() {
  std::vector<std::uint32_t> indices;
  indices.reserve(std::size_t{Side} * Side * 6);
  for (std::uint32_t z = 0; z < Side; ++z) {
    for (std::uint32_t x = 0; x < Side; ++x) {
      // Points are numbered along x, then row by row in z, the order in which Glb() and Obj()
      // write them. For x = 0, z = 1: a = 709, b = 710, c = 1418, d = 1419. Both triangles share
      // the edge b-c and wind the same way.
      const std::uint32_t a = z * (Side + 1) + x;
      const std::uint32_t b = a + 1;
      const std::uint32_t c = a + Side + 1;
      const std::uint32_t d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  }
  return indices;
}

// Low byte first, as the .glb container wants, whatever the host's byte order: 708 (0x2C4) becomes
// C4 02 00 00.
void Append(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes += static_cast<char>((value >> (8 * i)) & 0xFFU);
  }
}

std::string Glb() {
  std::string binary;
  for (std::uint32_t z = 0; z <= Side; ++z) {
    for (std::uint32_t x = 0; x <= Side; ++x) {
      const float point[3] = {static_cast<float>(x), Height(x, z), static_cast<float>(z)};
      binary.append(reinterpret_cast<const char*>(point), sizeof point);
    }
  }
  // Taken before the indices are appended: it is both the length of the first buffer view and the
  // byte offset of the second.
  const std::size_t positions = binary.size();
  const std::vector<std::uint32_t> indices = Indices();
  binary.append(reinterpret_cast<const char*>(indices.data()), indices.size() * 4);
  char json[1024];
  (void)std::snprintf(
      json, sizeof json,
      R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
      R"("buffers":[{"byteLength":%zu}],"bufferViews":[{"buffer":0,"byteLength":%zu},)"
      R"({"buffer":0,"byteOffset":%zu,"byteLength":%zu}],)"
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":%u,"type":"VEC3",)"
      R"("min":[0,0,0],"max":[%u,1,%u]},{"bufferView":1,"componentType":5125,"count":%zu,"type":"SCALAR"}]})",
      binary.size(), positions, positions, indices.size() * 4, Points, Side, Side, indices.size());
  std::string text = json;
  // Pads the JSON chunk to a multiple of 4 with spaces, which JSON ignores. A length of 401 gets
  // 3; the outer % 4 makes it 0, not 4, when already aligned. The binary needs no padding: 12
  // bytes a point, 4 an index.
  text.append((4 - text.size() % 4) % 4, ' ');
  std::string glb = "glTF";
  Append(glb, 2);
  // The whole file's length: a 12-byte header, then two chunks, each with 8 bytes of length and
  // type before its data.
  Append(glb, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + binary.size()));
  Append(glb, static_cast<std::uint32_t>(text.size()));
  glb += "JSON" + text;
  Append(glb, static_cast<std::uint32_t>(binary.size()));
  // The explicit length 4 keeps the zero byte of the chunk type, where a plain literal would end
  // at it.
  glb += std::string("BIN\0", 4) + binary;
  return glb;
}

std::string Obj() {
  std::string text;
  char line[96];
  for (std::uint32_t z = 0; z <= Side; ++z) {
    for (std::uint32_t x = 0; x <= Side; ++x) {
      text.append(line,
                  static_cast<std::size_t>(std::snprintf(line, sizeof line, "v %u %g %u\n", x,
                                                         static_cast<double>(Height(x, z)), z)));
    }
  }
  const std::vector<std::uint32_t> indices = Indices();
  for (std::size_t k = 0; k < indices.size(); k += 3) {
    // OBJ counts vertices from 1, hence the + 1: the first triangle 0, 709, 1 is written "f 1 710
    // 2".
    text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "f %u %u %u\n",
                                                             indices[k] + 1, indices[k + 1] + 1,
                                                             indices[k + 2] + 1)));
  }
  return text;
}

// Built once, at the first call, and shared by the parse and import benchmarks, so both read
// identical bytes.
const std::string& GlbBytes() {
  static const std::string bytes = Glb();
  return bytes;
}

const std::string& ObjText() {
  static const std::string text = Obj();
  return text;
}

void BenchGlbParse(benchmark::State& state) {
  for (auto _ : state) {
    ZELCamAnimationHostSceneMemory memory;
    auto file = ZELCamAnimationHostGltfFile::Parse(GlbBytes(), ".", memory);
    if (!file.IsOk()) {
      state.SkipWithError(file.GetProblem().Reason.c_str());
      return;
    }
    benchmark::DoNotOptimize(file.GetValue().GetDigest());
  }
}

void BenchGlbImport(benchmark::State& state) {
  for (auto _ : state) {
    auto loaded = ZELCamAnimationHostGltfScene::Parse(GlbBytes(), ".");
    // A partial import would give a flattering time, so a wrong triangle count ends the run as an
    // error.
    if (!loaded.IsOk() || loaded.GetValue().TriangleCount != std::size_t{Side} * Side * 2) {
      state.SkipWithError("the .glb was not imported whole");
      return;
    }
  }
}

void BenchObjImport(benchmark::State& state) {
  for (auto _ : state) {
    auto loaded = ZELCamAnimationHostObjScene::Parse(ObjText(), ".");
    if (!loaded.IsOk() || loaded.GetValue().TriangleCount != std::size_t{Side} * Side * 2) {
      state.SkipWithError("the OBJ was not imported whole");
      return;
    }
  }
}

} // namespace

// UseRealTime adds "/real_time" to the reported name, so the ratios below must spell it that way.
BENCHMARK(BenchGlbParse)->Name("BM_GlbParse")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchGlbImport)->Name("BM_GlbImport")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchObjImport)->Name("BM_ObjImport")->Unit(benchmark::kMillisecond)->UseRealTime();

ZEL_BENCHMARK_RATIO_MAIN({"import of a 1M-triangle .glb / the reader's parse alone",
                          "BM_GlbImport/real_time", "BM_GlbParse/real_time", 1.5,
                          ZELRatioTarget::AtMost},
                         {"import of the same scene as OBJ / as .glb", "BM_ObjImport/real_time",
                          "BM_GlbImport/real_time", 4.0, ZELRatioTarget::AtMost})
