/*
 * Makes camera keyframes from the animation channels of a glTF model. Make builds a Maker, whose
 * ReadChannels must succeed before the other methods are used, since they all work from the
 * channel list and the node hierarchy it fills. A camera node is then chosen, and Run gathers the
 * key times of that node and its ancestors and has KeyframeAt work out the view at each time kept.
 * Problems travel back as return values, while running out of memory is thrown and turned into a
 * problem in Make or Read.
 */
#include "ZELCamAnimationHostGltfAnimation.h"

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostCameraPlacement.h"
#include "ZELCamAnimationHostGltfAccessors.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfNodes.h"
#include "ZELCamAnimationHostGltfSampler.h"
#include "ZELCamAnimationHostTinyGltf.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

using Problem = ZELCamAnimationHostProblem;
using Animation = ZELCamAnimationHostGltfAnimation::Animation;
using Nodes = ZELCamAnimationHostGltfNodes;
using Sampler = ZELCamAnimationHostGltfSampler;

enum class Path { Translation, Rotation, Scale };

// One animated property of one node. A node may have several, for instance one for its translation
// and one for its rotation, and LocalAt puts them together.
struct Channel {
  int Node = -1;
  Path Moves = Path::Translation;
  Sampler Keys;
};

std::optional<Path> PathNamed(const std::string& name) {
  if (name == "translation") {
    return Path::Translation;
  }
  if (name == "rotation") {
    return Path::Rotation;
  }
  if (name == "scale") {
    return Path::Scale;
  }
  return std::nullopt; // "weights", or an extension's: they move no node
}

// A node without a name is called by its place in the file, such as "/nodes/3". The index must be
// valid.
std::string NodeName(const tinygltf::Model& model, int node) {
  const std::string& name = model.nodes[static_cast<std::size_t>(node)].name;
  return name.empty() ? "/nodes/" + std::to_string(node) : name;
}

// The keyframes of one camera node, made from the file's channels.
class Maker {
public:
  // The model is held by reference, so it must outlive the Maker.
  explicit Maker(const tinygltf::Model& model) : Model(model), Accessors(model) {}

  std::optional<Problem> ReadChannels();
  [[nodiscard]] bool Moves(int node) const;
  [[nodiscard]] int FirstCamera(bool animated) const;
  ZELCamAnimationHostResult<Animation> Run(int camera, int fps) const;

private:
  ZELCamAnimationHostResult<Sampler> ReadSampler(const tinygltf::Animation& animation, int index,
                                                 Path path) const;
  [[nodiscard]] Nodes::Matrix LocalAt(int node, double time) const;
  std::optional<Problem> KeyframeAt(int camera, double time, ZELCamAnimationHostKeyframe& out,
                                    double yfov) const;

  const tinygltf::Model& Model;
  ZELCamAnimationHostGltfAccessors Accessors;
  Nodes Hierarchy;
  // Holds the channels of all the file's animations in one list, in file order, without keeping
  // the animations apart.
  std::vector<Channel> Channels;
};

// Reads a sampler's key times and values and hands them to Sampler::Make. The index is used
// unchecked, so the caller must have tested it against the animation's samplers.
ZELCamAnimationHostResult<Sampler> Maker::ReadSampler(const tinygltf::Animation& animation,
                                                      int index, Path path) const {
  const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<std::size_t>(index)];
  const auto interpolation = Sampler::InterpolationNamed(sampler.interpolation);
  if (!interpolation) {
    return Problem{0, "the interpolation " + ZELCamAnimationHostQuoted(sampler.interpolation) +
                          " is none of glTF's"};
  }
  std::vector<float> times;
  std::vector<float> values;
  // A rotation is a quaternion of four numbers; a translation or a scale has three.
  const int components = path == Path::Rotation ? 4 : 3;
  if (auto problem = Accessors.ReadFloats(sampler.input, 1, times)) {
    return *problem;
  }
  if (auto problem = Accessors.ReadFloats(sampler.output, components, values)) {
    return *problem;
  }
  return Sampler::Make(std::move(times), std::move(values), components, *interpolation);
}

std::optional<Problem> Maker::ReadChannels() {
  // Comes first because the other methods climb the hierarchy with GetParent and stop only at a
  // negative parent: a cycle among the nodes would keep them climbing for ever.
  if (auto problem = Hierarchy.Check(Model)) {
    return problem;
  }
  for (std::size_t a = 0; a < Model.animations.size(); ++a) {
    const tinygltf::Animation& animation = Model.animations[a];
    for (std::size_t c = 0; c < animation.channels.size(); ++c) {
      const tinygltf::AnimationChannel& channel = animation.channels[c];
      const auto path = PathNamed(channel.target_path);
      // Tested before the index checks, so a channel that moves no node is passed over even if its
      // sampler index is bad, instead of failing the file.
      if (!path || channel.target_node < 0) {
        continue;
      }
      const std::string part = "/animations/" + std::to_string(a);
      if (static_cast<std::size_t>(channel.target_node) >= Model.nodes.size()) {
        return Problem{0, part + "/channels/" + std::to_string(c) + ": its node " +
                              std::to_string(channel.target_node) + " is not in the file"};
      }
      if (channel.sampler < 0 ||
          static_cast<std::size_t>(channel.sampler) >= animation.samplers.size()) {
        return Problem{0, part + "/channels/" + std::to_string(c) + ": its sampler " +
                              std::to_string(channel.sampler) + " is not in the animation"};
      }
      auto keys = ReadSampler(animation, channel.sampler, *path);
      if (!keys.IsOk()) {
        const std::string& reason = keys.GetProblem().Reason;
        // A reason that starts with "/" already names its place in the file and is kept as it is;
        // any other gets a prefix such as "/animations/0/samplers/2: ".
        return Problem{0,
                       reason.rfind('/', 0) == 0
                           ? reason
                           : part + "/samplers/" + std::to_string(channel.sampler) + ": " + reason};
      }
      Channels.push_back({channel.target_node, *path, std::move(keys.GetValue())});
    }
  }
  return std::nullopt;
}

// Climbs from the node to its root and looks for a channel on each node passed, so a camera that
// is still itself but hangs from a moving parent counts as moving.
bool Maker::Moves(int node) const {
  for (int at = node; at >= 0; at = Hierarchy.GetParent(at)) {
    if (std::any_of(Channels.begin(), Channels.end(),
                    [at](const Channel& channel) { return channel.Node == at; })) {
      return true;
    }
  }
  return false;
}

// The lowest node index wins. With `animated` set, cameras that do not move are passed over; -1
// means that none fits.
int Maker::FirstCamera(bool animated) const {
  for (std::size_t i = 0; i < Model.nodes.size(); ++i) {
    if (Model.nodes[i].camera >= 0 && (!animated || Moves(static_cast<int>(i)))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The node's transform relative to its parent at `time`. A node without channels gives its fixed
// transform; otherwise the channels replace only the parts they drive, and the rest comes from the
// node itself.
Nodes::Matrix Maker::LocalAt(int node, double time) const {
  const tinygltf::Node& at = Model.nodes[static_cast<std::size_t>(node)];
  if (std::none_of(Channels.begin(), Channels.end(),
                   [node](const Channel& channel) { return channel.Node == node; })) {
    return Nodes::Local(at);
  }
  Nodes::Vector3 translation{0, 0, 0};
  Nodes::Quaternion rotation{0, 0, 0, 1};
  Nodes::Vector3 scale{1, 1, 1};
  // A part the file leaves out has size 0, so nothing is copied and the default above stays: no
  // shift, no turn, scale 1.
  std::copy_n(at.translation.begin(), at.translation.size() == 3 ? 3 : 0, translation.begin());
  std::copy_n(at.rotation.begin(), at.rotation.size() == 4 ? 4 : 0, rotation.begin());
  std::copy_n(at.scale.begin(), at.scale.size() == 3 ? 3 : 0, scale.begin());
  // When two channels drive the same part of a node, the later one in the list wins, as it
  // overwrites the earlier value.
  for (const Channel& channel : Channels) {
    if (channel.Node != node) {
      continue;
    }
    const Sampler::Value value = channel.Keys.Evaluate(time);
    if (channel.Moves == Path::Rotation) {
      rotation = value;
    } else {
      std::copy_n(value.begin(), 3, (channel.Moves == Path::Scale ? scale : translation).begin());
    }
  }
  return Nodes::Compose(translation, rotation, scale);
}

// Places the camera in the world at `time`, checks that the placement is rigid and stores its
// inverse with the lens in a new snapshot. On a problem `out` is left untouched.
std::optional<Problem> Maker::KeyframeAt(int camera, double time, ZELCamAnimationHostKeyframe& out,
                                         double yfov) const {
  Nodes::Matrix world = Nodes::Identity;
  for (int at = camera; at >= 0; at = Hierarchy.GetParent(at)) {
    // Each parent's transform goes to the left of what has been gathered, so the product runs from
    // the root down to the camera.
    world = Nodes::Multiply(LocalAt(at, time), world);
  }
  // The camera's axes and place in the scene, z up; its scale taken out.
  const ZELMathPoint origin = Nodes::ToZUp(world, 0, 0, 0);
  ZELCamAnimationHostCameraPlacement::Matrix placement{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // The tip of a unit axis minus the origin leaves the axis direction alone: the translation
    // cancels out, and both points have already been turned to z up.
    const ZELMathPoint tip = Nodes::ToZUp(world, axis == 0, axis == 1, axis == 2);
    const double d[3] = {tip.GetX() - origin.GetX(), tip.GetY() - origin.GetY(),
                         tip.GetZ() - origin.GetZ()};
    const double length = std::hypot(d[0], d[1], d[2]);
    for (std::size_t k = 0; k < 3; ++k) {
      // Dividing by the length takes out scale. An axis scaled to nothing stays all zeros, which
      // measures as an error of 1 and is refused below.
      placement[3 * axis + k] = length > 0.0 ? d[k] / length : 0.0;
    }
  }
  placement[9] = origin.GetX();
  placement[10] = origin.GetY();
  placement[11] = origin.GetZ();
  const auto rigidity = ZELCamAnimationHostCameraPlacement::MeasureRigidity(placement);
  // Written as a negated "<=" so that an error that is not a number would be refused too. An even
  // scale of 2 passes, having been divided out; a scale of -1 on one axis is a mirror and does
  // not.
  if (rigidity.Mirror || !(rigidity.Error <= ZELCamAnimationHostCameraPlacement::RigidTolerance)) {
    return Problem{0, "/nodes/" + std::to_string(camera) + ": at " + std::to_string(time) +
                          " s the camera's transform is no turn and move (it shears or mirrors)"};
  }
  placement = ZELCamAnimationHostCameraPlacement::MakeRigid(placement);
  // The keyframe's matrix is the placement's inverse: the axes transposed.
  ZELCamAnimationHostCameraPlacement::Matrix view{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t column = 0; column < 3; ++column) {
      view[3 * column + row] = placement[3 * row + column];
    }
    // The inverse's translation is minus the camera's position measured along each of its axes: an
    // unturned camera at (0, 0, 5) gets (0, 0, -5).
    view[9 + row] = -(placement[3 * row] * placement[9] + placement[3 * row + 1] * placement[10] +
                      placement[3 * row + 2] * placement[11]);
  }
  auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  // A null snapshot is reported the same way as a failed allocation, so that Make has one place to
  // handle both.
  if (!snapshot) {
    throw std::bad_alloc();
  }
  (void)snapshot->SetMatrix(view.data());
  (void)snapshot->SetViewAngle(yfov * 180.0 / std::numbers::pi);
  (void)snapshot->SetFocal(ZELCamAnimationHostAnimationFile::FilmHeight / 2.0 /
                           std::tan(yfov / 2.0));
  // Only the snapshot is filled in here; Run has already set the frame number.
  out.Snapshot = std::move(snapshot);
  return std::nullopt;
}

// Checks the lens, then makes one keyframe for each distinct frame that a key time falls on.
// `camera` must be a node that has a camera, as its camera index is only tested against the upper
// end.
ZELCamAnimationHostResult<Animation> Maker::Run(int camera, int fps) const {
  const tinygltf::Node& node = Model.nodes[static_cast<std::size_t>(camera)];
  const std::string part = "/cameras/" + std::to_string(node.camera);
  if (static_cast<std::size_t>(node.camera) >= Model.cameras.size()) {
    return Problem{0, "/nodes/" + std::to_string(camera) + ": its camera " +
                          std::to_string(node.camera) + " is not in the file"};
  }
  const tinygltf::Camera& lens = Model.cameras[static_cast<std::size_t>(node.camera)];
  if (lens.type != "perspective") {
    return Problem{0, part + ": the camera " + ZELCamAnimationHostQuoted(NodeName(Model, camera)) +
                          " is " + lens.type + "; only perspective cameras can be shown"};
  }
  const double yfov = lens.perspective.yfov;
  // Both ends are excluded because the focal length divides by tan(yfov / 2), which is 0 at 0 and
  // grows without bound towards pi. A value that is not a number fails as well.
  if (!(yfov > 0.0 && yfov < std::numbers::pi)) {
    return Problem{0, part + ": its yfov " + std::to_string(yfov) + " is no angle of view"};
  }
  std::vector<double> times;
  // Ancestors' key times count too, since a key on any of them can move the camera.
  for (int at = camera; at >= 0; at = Hierarchy.GetParent(at)) {
    for (const Channel& channel : Channels) {
      if (channel.Node == at) {
        times.insert(times.end(), channel.Keys.GetTimes().begin(), channel.Keys.GetTimes().end());
      }
    }
  }
  // Sorting has to come before unique, which drops only neighbouring equals, and it also makes the
  // frame numbers below come out in order.
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  // Whether the camera is animated has to be noted before the next step adds a time of 0, which
  // gives a still camera its single keyframe.
  Animation animation{NodeName(Model, camera), !times.empty(), {}};
  if (times.empty()) {
    times.push_back(0.0);
  }
  for (const double time : times) {
    const int frame = static_cast<int>(std::lround(time * fps));
    // Comparing with the last keyframe is enough because the times ascend. At 24 frames a second,
    // 0.5 s and 0.51 s both round to frame 12, and the key at 0.51 s is dropped.
    if (!animation.Keyframes.empty() && animation.Keyframes.back().Frame == frame) {
      continue; // two key times on one frame: the first one counts
    }
    // Tested after the duplicate check, so only a new frame can go over the limit. Going over
    // fails the whole animation instead of cutting it short.
    if (animation.Keyframes.size() == ZELCamAnimationHostAnimationFile::MaxKeyframes) {
      return Problem{0, "the camera " + ZELCamAnimationHostQuoted(animation.Camera) + " moves on " +
                            "more than " +
                            std::to_string(ZELCamAnimationHostAnimationFile::MaxKeyframes) +
                            " frames, more keyframes than a camera animation holds"};
    }
    ZELCamAnimationHostKeyframe keyframe{frame, {}};
    if (auto problem = KeyframeAt(camera, time, keyframe, yfov)) {
      return *problem;
    }
    animation.Keyframes.push_back(std::move(keyframe));
  }
  return animation;
}

} // namespace

// A file whose channels cannot be read counts as having no animated camera, and the reason is
// dropped. The order of the two tests matters, as FirstCamera needs the channels.
bool ZELCamAnimationHostGltfAnimation::HasAnimatedCamera(const ZELCamAnimationHostGltfFile& file) {
  Maker maker(file.GetModel());
  return !maker.ReadChannels() && maker.FirstCamera(true) >= 0;
}

ZELCamAnimationHostResult<Animation>
ZELCamAnimationHostGltfAnimation::Make(const ZELCamAnimationHostGltfFile& file,
                                       const Choice& choice) {
  const tinygltf::Model& model = file.GetModel();
  try {
    Maker maker(model);
    if (auto problem = maker.ReadChannels()) {
      return *problem;
    }
    int camera = -1;
    // A name picks the first node that bears it and has a camera; a node of the same name without
    // one is passed over. A name that fits none is a problem, never a reason to take another
    // camera.
    if (!choice.Camera.empty()) {
      for (std::size_t i = 0; i < model.nodes.size() && camera < 0; ++i) {
        camera = model.nodes[i].camera >= 0 && model.nodes[i].name == choice.Camera
                     ? static_cast<int>(i)
                     : -1;
      }
      if (camera < 0) {
        return Problem{0, "no camera node is named " + ZELCamAnimationHostQuoted(choice.Camera)};
      }
    } else {
      // Without a name, a moving camera is preferred, and a still one is taken only if nothing
      // moves.
      camera = maker.FirstCamera(true);
      camera = camera >= 0 ? camera : maker.FirstCamera(false);
    }
    if (camera < 0) {
      return Problem{0, "the file holds no camera"};
    }
    return maker.Run(camera, choice.Fps);
  } catch (const std::bad_alloc&) {
    return Problem{0, "out of memory"};
  }
}

ZELCamAnimationHostResult<Animation> ZELCamAnimationHostGltfAnimation::Read(const std::string& path,
                                                                            const Choice& choice) {
  // Declared ahead of the file that is read with it, so that it is destroyed after the file.
  ZELCamAnimationHostSceneMemory memory;
  try {
    auto file = ZELCamAnimationHostGltfFile::Read(path, memory);
    if (!file.IsOk()) {
      return file.GetProblem();
    }
    return Make(file.GetValue(), choice);
  } catch (const std::bad_alloc&) {
    return Problem{0, "out of memory"};
  }
}
