// The pose of a skeleton at its tracks' times: the bones from their setup
// values and the timelines (each track in turn, a later one writing over an
// earlier one), then the world matrices root first, then draw order, slot
// attachments and colours; and the visible attachments as triangles in the
// node's space. A steady frame allocates nothing: every array keeps its
// storage from the frame before (and was reserved for the worst case at load).
#include <algorithm>
#include <cmath>

#include "skeleton_data.h"

namespace eng {
namespace {

constexpr float kRadians = float(M_PI / 180.0);
// A named object rather than a literal, so that choosing between it and an attachment's name
// yields a reference and copies no string.
const std::string kNoAttachment;

// The value at `time` of the cubic Bézier from (t0, v0) to (t3, v3) through the
// controls (t1, v1), (t2, v2); its times rise with its parameter, which is
// found by halving.
float bezierAt(float time, float t0, float v0, const float* b, float t3, float v3) {
  float lo = 0, hi = 1, s = 0.5f;
  // After 24 halvings the midpoint is within 2^-24 of the true parameter, about a float's
  // resolution near 1, so the loop needs no convergence test.
  for (int i = 0; i < 24; ++i) {
    s = (lo + hi) * 0.5f;
    float u = 1 - s;
    // The controls lie interleaved in b as time, value, time, value: this sum takes b[0] and b[2],
    // and the returned one b[1] and b[3].
    float x = u * u * u * t0 + 3 * u * u * s * b[0] + 3 * u * s * s * b[2] + s * s * s * t3;
    (x < time ? lo : hi) = s;
  }
  float u = 1 - s;
  return u * u * u * v0 + 3 * u * u * s * b[1] + 3 * u * s * s * b[3] + s * s * s * v3;
}

// The first match wins. The caller uses the index on data.animations, so the names must be in the
// same order as the animations.
int findAnimation(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

// The key in force at `time`: the last at or before it, -1 before the first.
int keyAt(const std::vector<float>& times, float time) {
  // The negated comparison also sends a NaN time here, as if it were before the first key.
  if (times.empty() || !(time >= times[0])) return -1;
  // The times must be ascending. With keys at 0, 1, 1, 2 and time 1, upper_bound stops at index 3
  // and the result is 2, the later of the two equal keys.
  return int(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
}

// Index and name change together; otherwise the next poseSkeleton would take the difference for a
// name set by the game and look it up again.
void show(SkeletonData& data, std::vector<SkeletonSlot>& slots, size_t s, int attachment) {
  data.current[s] = attachment;
  const std::string& name = attachment < 0 ? kNoAttachment : data.attachments[size_t(attachment)].name;
  if (slots[s].attachment != name) slots[s].attachment = name;  // keeps its storage when it fits
}

// Bone values are worked out from the setup pose, not from what the bone holds now, so a second
// track on the same channel replaces the first instead of adding to it.
void applyCurve(const CurveTimeline& tl, float time, SkeletonData& data, std::vector<SkeletonSlot>& slots) {
  float v[4];
  const bool keyed = tl.sample(time, v);
  // Relies on the order of TimelineKind: the colour kinds come last and target slots, and the
  // kinds before them target bones.
  if (tl.kind >= TimelineKind::Rgba) {
    if (size_t(tl.target) >= slots.size()) return;
    SkeletonSlot& s = slots[size_t(tl.target)];
    if (!keyed) {  // before its first key: the setup colour
      const SlotData& d = data.slots[size_t(tl.target)];
      v[0] = d.r, v[1] = d.g, v[2] = d.b, v[3] = d.a;
      // An alpha timeline has its one channel in v[0], where the switch below reads it.
      if (tl.kind == TimelineKind::Alpha) v[0] = d.a;
    }
    switch (tl.kind) {
      case TimelineKind::Rgba: s.a = v[3]; [[fallthrough]];
      case TimelineKind::Rgb: s.r = v[0], s.g = v[1], s.b = v[2]; break;
      default: s.a = v[0]; break;
    }
    return;
  }
  BoneLocal& l = data.locals[size_t(tl.target)];
  const BoneLocal& setup = data.bones[size_t(tl.target)].setup;
  // The neutral key, 1 for the scales that multiply and 0 for the offsets that add, so that before
  // its first key a timeline gives the setup value. Scale to ScaleY must stay adjacent in the
  // enum.
  if (!keyed) v[0] = tl.kind >= TimelineKind::Scale && tl.kind <= TimelineKind::ScaleY ? 1.f : 0.f, v[1] = v[0];
  switch (tl.kind) {
    case TimelineKind::Rotate: l.rotation = setup.rotation + v[0]; break;
    case TimelineKind::Translate: l.x = setup.x + v[0], l.y = setup.y + v[1]; break;
    case TimelineKind::TranslateX: l.x = setup.x + v[0]; break;
    case TimelineKind::TranslateY: l.y = setup.y + v[0]; break;
    // Scales multiply where the other kinds add: a setup scale of 2 under a key of 0.5 gives 1,
    // while a setup rotation of 30 under a key of 15 gives 45.
    case TimelineKind::Scale: l.scaleX = setup.scaleX * v[0], l.scaleY = setup.scaleY * v[1]; break;
    case TimelineKind::ScaleX: l.scaleX = setup.scaleX * v[0]; break;
    case TimelineKind::ScaleY: l.scaleY = setup.scaleY * v[0]; break;
    case TimelineKind::Shear: l.shearX = setup.shearX + v[0], l.shearY = setup.shearY + v[1]; break;
    case TimelineKind::ShearX: l.shearX = setup.shearX + v[0]; break;
    case TimelineKind::ShearY: l.shearY = setup.shearY + v[0]; break;
    default: break;
  }
}

bool finite(const SkeletonBoneWorld& w) {
  return std::isfinite(w.a) && std::isfinite(w.b) && std::isfinite(w.c) && std::isfinite(w.d) &&
         std::isfinite(w.x) && std::isfinite(w.y);
}

}  // namespace

// Fills `channels` floats of `out`, or returns false and leaves them untouched before the first
// key; the caller then supplies its own values.
bool CurveTimeline::sample(float time, float* out) const {
  const int i = keyAt(times, time);
  if (i < 0) return false;
  const size_t k = size_t(i), ch = size_t(channels);
  const float* v0 = &values[k * ch];
  // The last key has no successor to blend towards, so it holds. Testing that first also means its
  // curve kind is not read.
  if (k + 1 >= times.size() || curves[k] == CurveKind::Stepped) {
    std::copy(v0, v0 + ch, out);
    return true;
  }
  const float* v1 = v0 + ch;
  const float t0 = times[k], t3 = times[k + 1];  // t0 <= time < t3
  if (curves[k] == CurveKind::Linear) {
    // The divisor is above zero because keyAt picks the last key not after `time`, even among
    // equal ones. From 10 at time 1 to 20 at time 3, time 1.5 gives f = 0.25 and 12.5.
    const float f = (time - t0) / (t3 - t0);
    for (size_t c = 0; c < ch; ++c) out[c] = v0[c] + (v1[c] - v0[c]) * f;
  } else {
    // Four control floats per channel, channels side by side within a key: key 3, channel 1 of two
    // starts at (3 * 2 + 1) * 4 = 28.
    for (size_t c = 0; c < ch; ++c) out[c] = bezierAt(time, t0, v0[c], &bezier[(k * ch + c) * 4], t3, v1[c]);
  }
  return true;
}

// Returns true only on the pose where a bone first leaves the range of floats for this data, so a
// caller can report it once.
bool poseSkeleton(SkeletonData& data, const std::vector<SkeletonTrack>& tracks,
                  const std::vector<std::string>& animationNames, std::vector<SkeletonSlot>& slots,
                  std::vector<SkeletonBoneWorld>& worlds, std::vector<int>& drawOrder) {
  const size_t nb = data.bones.size(), ns = std::min(slots.size(), data.slots.size());
  // Bones restart from setup on every call, so nothing lingers from an animation that has stopped.
  // Slot colours and attachments are not reset here: they stay until a timeline or the game writes
  // them. `locals` must already hold an entry per bone.
  for (size_t i = 0; i < nb; ++i) data.locals[i] = data.bones[i].setup;
  drawOrder.resize(ns);
  for (size_t i = 0; i < ns; ++i) drawOrder[i] = int(i);
  // An attachment the game named since the last pose.
  for (size_t s = 0; s < ns; ++s) {
    const int cur = data.current[s];
    const std::string& name = cur < 0 ? kNoAttachment : data.attachments[size_t(cur)].name;
    if (slots[s].attachment == name) continue;
    // A name the slot does not offer leaves -1, which draws nothing; the slot keeps the name, so
    // the search repeats on each pose until it changes.
    data.current[s] = -1;
    for (int a : data.slots[s].attachments)
      if (data.attachments[size_t(a)].name == slots[s].attachment) data.current[s] = a;
  }
  for (const SkeletonTrack& t : tracks) {
    if (t.animation.empty()) continue;
    const int ai = findAnimation(animationNames, t.animation);
    if (ai < 0 || size_t(ai) >= data.animations.size()) continue;
    const AnimationData& anim = data.animations[size_t(ai)];
    const float time = float(t.time);
    for (const CurveTimeline& tl : anim.curves) applyCurve(tl, time, data, slots);
    for (const AttachmentTimeline& tl : anim.attachments) {
      if (size_t(tl.slot) >= ns) continue;
      const int k = keyAt(tl.times, time);
      show(data, slots, size_t(tl.slot), k < 0 ? data.slots[size_t(tl.slot)].attachment : tl.attachments[size_t(k)]);
    }
    const DrawOrderTimeline& dt = anim.drawOrder;
    // Each key stores a whole order of data.slots.size() entries, so it is used only when the
    // slots match that count; a shorter list would get indices beyond its end.
    if (!dt.times.empty() && ns == data.slots.size()) {
      const int k = keyAt(dt.times, time);
      // Before its first key the timeline still counts as the later writer, and undoes an order
      // set by an earlier track.
      if (k < 0) {
        for (size_t i = 0; i < ns; ++i) drawOrder[i] = int(i);
      } else {
        // Key 2 with five slots copies entries 10 to 14.
        std::copy_n(dt.orders.begin() + ptrdiff_t(size_t(k) * ns), ns, drawOrder.begin());
      }
    }
  }
  // World matrices, parents first (a parent always comes before its child).
  worlds.resize(nb);
  bool outOfRange = false;
  for (size_t i = 0; i < nb; ++i) {
    const BoneLocal& l = data.locals[i];
    // The angles of the bone's two axes: shear turns each one separately, and without it they
    // stand 90 degrees apart.
    const float ra = (l.rotation + l.shearX) * kRadians, rb = (l.rotation + 90.f + l.shearY) * kRadians;
    // (la, lc) is where the x axis lands and (lb, ld) the y axis. Rotation 90 at scale 1 gives
    // about (0, 1) and (-1, 0).
    const float la = std::cos(ra) * l.scaleX, lb = std::cos(rb) * l.scaleY;
    const float lc = std::sin(ra) * l.scaleX, ld = std::sin(rb) * l.scaleY;
    SkeletonBoneWorld& w = worlds[i];
    const int p = data.bones[i].parent;
    if (p < 0) {
      w = {la, lb, lc, ld, l.x, l.y};  // the root's parent is the node itself
    } else {
      const SkeletonBoneWorld& pw = worlds[size_t(p)];
      // The position goes through the parent's full matrix for both kinds of inheritance;
      // OnlyTranslation drops just the parent's turn, scale and shear from the axes.
      w.x = pw.a * l.x + pw.b * l.y + pw.x;
      w.y = pw.c * l.x + pw.d * l.y + pw.y;
      if (data.bones[i].inherit == BoneInherit::OnlyTranslation) {
        w.a = la, w.b = lb, w.c = lc, w.d = ld;
      } else {
        w.a = pw.a * la + pw.b * lc;
        w.b = pw.a * lb + pw.b * ld;
        w.c = pw.c * la + pw.d * lc;
        w.d = pw.c * lb + pw.d * ld;
      }
    }
    // Zeroed before any child reads it, so an overflow does not spread down the tree as NaN; what
    // hangs on this bone collapses to a point.
    if (!finite(w)) {
      w = {0, 0, 0, 0, 0, 0};
      outOfRange = true;
    }
  }
  // Must be read before the flag is updated on the next line, or it would always be false.
  const bool first = outOfRange && !data.reportedRange;
  data.reportedRange = data.reportedRange || outOfRange;
  return first;
}

// Uses the worlds, draw order and current attachments left by poseSkeleton, so that must run
// first.
void buildPieces(const SkeletonData& data, const std::vector<SkeletonSlot>& slots,
                 const std::vector<SkeletonBoneWorld>& worlds, const std::vector<int>& drawOrder,
                 std::vector<SkeletonPiece>& pieces, std::vector<float>& vertices,
                 std::vector<float>& uvs, std::vector<uint16_t>& indices) {
  pieces.clear();
  vertices.clear();
  uvs.clear();
  indices.clear();
  const size_t ns = std::min(slots.size(), data.slots.size());
  auto unit = [](float v) { return v > 0 ? (v < 1 ? v : 1.f) : 0.f; };  // NaN -> 0
  for (int order : drawOrder) {
    const size_t s = size_t(order);
    if (s >= ns || data.current[s] < 0) continue;
    const SkeletonSlot& slot = slots[s];
    const AttachmentData& att = data.attachments[size_t(data.current[s])];
    const float alpha = unit(slot.a) * unit(att.a);
    if (att.kind == AttachmentKind::None || !(alpha > 0)) continue;
    // Mesh points, weights and triangles come from `geo`, while colour, uvs and region come from
    // `att`, so attachments can share one geometry. Regions take their triangles from it too, so
    // the index must be valid for them as well.
    const AttachmentData& geo = data.attachments[size_t(att.geometry)];
    const SkeletonBoneWorld& w = worlds[size_t(data.slots[s].bone)];
    // Marks where this piece starts, for undoing it and for its vertex range.
    const size_t firstFloat = vertices.size();
    if (att.kind == AttachmentKind::Region) {
      for (size_t i = 0; i < 8; i += 2) {
        const float x = att.corners[i], y = att.corners[i + 1];
        vertices.push_back(w.a * x + w.b * y + w.x);
        vertices.push_back(w.c * x + w.d * y + w.y);
      }
    } else if (geo.weightBones.empty()) {
      for (size_t i = 0; i + 1 < geo.vertices.size(); i += 2) {
        const float x = geo.vertices[i], y = geo.vertices[i + 1];
        vertices.push_back(w.a * x + w.b * y + w.x);
        vertices.push_back(w.c * x + w.d * y + w.y);
      }
    } else {
      // Each vertex: its group count, then per group a bone whose world takes
      // the group's point, weighted.
      size_t g = 0, at = 0;
      // Two cursors run side by side: g over counts and bone indices, `at` over x, y, weight
      // triples. A vertex with two bones moves g by 3 and `at` by 6.
      for (uint32_t v = 0; v < geo.vertexCount; ++v) {
        const int count = geo.weightBones[g++];
        float x = 0, y = 0;
        for (int k = 0; k < count; ++k, ++g, at += 3) {
          const SkeletonBoneWorld& bw = worlds[size_t(geo.weightBones[g])];
          const float px = geo.vertices[at], py = geo.vertices[at + 1], wt = geo.vertices[at + 2];
          // The sum is not divided by the total weight, so the weights of a vertex must add up to
          // 1 to keep it in place.
          x += (bw.a * px + bw.b * py + bw.x) * wt;
          y += (bw.c * px + bw.d * py + bw.y) * wt;
        }
        vertices.push_back(x);
        vertices.push_back(y);
      }
    }
    bool ok = true;
    for (size_t i = firstFloat; i < vertices.size(); ++i) ok = ok && std::isfinite(vertices[i]);
    if (!ok) {  // past the range of floats: left out rather than drawn as NaN
      // Nothing has been added to uvs, indices or pieces yet, so cutting the vertices back keeps
      // the arrays in step.
      vertices.resize(firstFloat);
      continue;
    }
    const AtlasRegion& region = data.atlas.regions[size_t(att.region)];
    const AtlasPage& page = data.atlas.pages[size_t(region.page)];
    SkeletonPiece piece;
    piece.slot = int(s);
    // Points into the atlas, as does the region name, so a piece is valid only while the skeleton
    // data stays alive and its atlas unchanged.
    piece.page = &page.name;
    piece.pageWidth = page.width;
    piece.pageHeight = page.height;
    piece.region = &region.name;
    piece.regionWidth = region.origWidth;
    piece.regionHeight = region.origHeight;
    piece.blend = slot.blend;
    piece.r = unit(slot.r) * unit(att.r);
    piece.g = unit(slot.g) * unit(att.g);
    piece.b = unit(slot.b) * unit(att.b);
    piece.a = alpha;
    // Two floats make a vertex: a piece starting at float 16 has first vertex 8.
    piece.firstVertex = uint32_t(firstFloat / 2);
    piece.vertexCount = uint32_t((vertices.size() - firstFloat) / 2);
    piece.firstIndex = uint32_t(indices.size());
    piece.indexCount = uint32_t(geo.triangles.size());
    // Must bring one pair per vertex just added, since firstVertex serves both arrays.
    uvs.insert(uvs.end(), att.uvs.begin(), att.uvs.end());
    // Copied without an offset: they count from the piece's own firstVertex, which the consumer
    // has to add.
    indices.insert(indices.end(), geo.triangles.begin(), geo.triangles.end());
    pieces.push_back(piece);
  }
}

}  // namespace eng
