// Internal: what a skeleton file and its atlas describe once read, in the form
// the pose works from (indices instead of names, values already in the node's
// units, curves already in absolute time and value), and the little working
// state a pose keeps between frames. The readers check every bound a hostile
// file could break, so that posing never has to.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "eng/skeleton.h"

namespace eng {

// Bounds far beyond any real skeleton; past them a file is refused.
constexpr size_t kMaxSkeletonBones = 10000;
constexpr size_t kMaxSkeletonSlots = 10000;
constexpr size_t kMaxMeshVertices = 65535;           // a piece's indices are 16 bits
constexpr size_t kMaxSkeletonVertices = 1u << 20;    // over all attachments of a file
constexpr size_t kMaxSkeletonIndices = 3u << 20;     // over all attachments of a file
constexpr size_t kMaxSkeletonWeights = 4u << 20;     // bone groups over all weighted meshes
constexpr size_t kMaxAnimationKeys = 1u << 20;       // over all timelines of a file
constexpr size_t kMaxAnimations = 10000;
constexpr size_t kMaxSkeletonAttachments = 65536;
constexpr size_t kMaxAtlasRegions = 100000;
constexpr double kMaxSkeletonNumber = 1e6;           // positions, angles, scales, seconds
constexpr int kMaxAtlasPageSide = 1 << 16;           // pixels

struct AtlasPage {
  std::string name;  // the picture's file name
  int width = 0, height = 0;
};

struct AtlasRegion {
  std::string name;
  int page = 0;
  int x = 0, y = 0;                  // top-left corner in the page, pixels
  int width = 0, height = 0;         // packed size, as the region stands (not as stored)
  bool rotated = false;              // stored turned 90 degrees counter-clockwise
  int origWidth = 0, origHeight = 0;  // before the transparent border was stripped
  float offsetX = 0, offsetY = 0;    // packed rectangle's bottom-left in the original, pixels
};

struct Atlas {
  std::vector<AtlasPage> pages;
  std::vector<AtlasRegion> regions;
  std::unordered_map<std::string, int> byName;
  // The page uv of the point (s, t) of a region's original picture, s across
  // and t down, 0..1.
  void uv(const AtlasRegion& r, float s, float t, float& u, float& v) const;
};

enum class BoneInherit : uint8_t { Normal, OnlyTranslation };

struct BoneLocal {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct BoneData {
  int parent = -1;  // always an earlier bone
  BoneLocal setup;  // positions already times the load scale
  BoneInherit inherit = BoneInherit::Normal;
};

enum class AttachmentKind : uint8_t { Region, Mesh, None };

// An attachment of the default skin. Region: four corners in the bone's space
// (bottom-left, bottom-right, top-right, top-left). Mesh: plain x, y pairs in
// the bone's space, or weighted groups. A linked mesh is a mesh whose geometry
// comes from its parent (`geometry` names the attachment that holds it) and
// whose uvs are its own. None: a kind that draws nothing (a bounding box, a
// path, a point, clipping) or one whose region the atlas lacks; it keeps its
// name so that a slot can still show it.
struct AttachmentData {
  std::string name;
  int slot = -1;
  AttachmentKind kind = AttachmentKind::Region;
  int region = -1;  // into Atlas::regions
  float r = 1, g = 1, b = 1, a = 1;
  int geometry = -1;             // the attachment whose vertices and triangles this one draws
  uint32_t vertexCount = 0;      // vertices drawn
  std::vector<float> corners;    // region: 8 numbers
  std::vector<float> vertices;   // plain mesh: x, y pairs; weighted: x, y, weight per group
  std::vector<int> weightBones;  // weighted: per vertex, its group count then its bones
  std::vector<uint16_t> triangles;
  std::vector<float> regionUVs;  // mesh: s, t pairs within the region
  std::vector<float> uvs;        // page uvs, one pair per vertex drawn
  std::string parentName;        // linked mesh: its parent's name, until resolved
};

struct SlotData {
  int bone = 0;
  float r = 1, g = 1, b = 1, a = 1;
  int attachment = -1;  // setup attachment, into SkeletonData::attachments
  std::vector<int> attachments;  // the skin's attachments of this slot
};

enum class CurveKind : uint8_t { Linear, Stepped, Bezier };

enum class TimelineKind : uint8_t {
  Rotate, Translate, TranslateX, TranslateY, Scale, ScaleX, ScaleY, Shear, ShearX, ShearY,
  Rgba, Rgb, Alpha,
};

// Keys of one or more numbers. A Bézier between keys i and i+1 is kept per
// value as its two control points in absolute time and value.
struct CurveTimeline {
  TimelineKind kind = TimelineKind::Rotate;
  int target = 0;    // bone or slot index
  int channels = 1;  // numbers per key
  std::vector<float> times;
  std::vector<float> values;  // channels per key
  std::vector<CurveKind> curves;
  std::vector<float> bezier;  // 4 per channel per key: t1, v1, t2, v2
  // The values at `time` into `out` (channels of them); false before the
  // first key.
  bool sample(float time, float* out) const;
};

struct AttachmentTimeline {
  int slot = 0;
  std::vector<float> times;
  std::vector<int> attachments;  // -1 = none
};

struct DrawOrderTimeline {
  std::vector<float> times;
  std::vector<int> orders;  // slot count per key; a key of -1s is the setup order
};

struct AnimationData {
  std::vector<CurveTimeline> curves;
  std::vector<AttachmentTimeline> attachments;
  DrawOrderTimeline drawOrder;
};

struct SkeletonData {
  Atlas atlas;
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<AttachmentData> attachments;
  std::vector<AnimationData> animations;  // in the order of the animation names
  size_t mostVertices = 0, mostIndices = 0;  // a pose's worst case, to reserve once

  // Working state of the pose.
  std::vector<BoneLocal> locals;
  std::vector<int> current;     // per slot: the attachment shown now, -1 none
  bool reportedRange = false;   // a pose out of range was logged once
};

// The atlas text into `out`; false with `why` when it is unreadable.
bool readAtlas(const std::string& text, Atlas& out, std::string& why);

// What a skeleton file holds besides its slots' public view and animations.
struct SkeletonFile {
  std::vector<SkeletonSlot> slots;
  std::vector<std::string> boneNames;
  std::vector<std::string> animationNames;
  std::vector<float> durations;
  std::string leftOut;  // what this runtime leaves out or could not find (atlas regions), "" when none
};

// The skeleton text, its atlas already in `data.atlas`, into `data` and
// `file`, lengths times `scale`. False with `why` when the file is unusable.
bool readSkeleton(const std::string& text, float scale, SkeletonData& data, SkeletonFile& file,
                  std::string& why);

// Sets the bones from the tracks (in track order, each at its time), then the
// world matrices, draw order, slot attachments and colours. True the first
// time a pose leaves the range of numbers (those bones collapse to a point).
bool poseSkeleton(SkeletonData& data, const std::vector<SkeletonTrack>& tracks,
                  const std::vector<std::string>& animationNames, std::vector<SkeletonSlot>& slots,
                  std::vector<SkeletonBoneWorld>& worlds, std::vector<int>& drawOrder);

// The visible attachments of the pose as pieces.
void buildPieces(const SkeletonData& data, const std::vector<SkeletonSlot>& slots,
                 const std::vector<SkeletonBoneWorld>& worlds, const std::vector<int>& drawOrder,
                 std::vector<SkeletonPiece>& pieces, std::vector<float>& vertices,
                 std::vector<float>& uvs, std::vector<uint16_t>& indices);

}  // namespace eng
