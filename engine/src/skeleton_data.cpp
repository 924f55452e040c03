// Reads a skeleton's JSON (the 3.6-3.8 and 4.0-4.2 forms) into SkeletonData:
// bones, slots, the default skin's region, mesh and linked-mesh attachments,
// and the animations' bone, slot and draw-order timelines. Everything a
// hostile file could use to make posing crash, hang or produce NaN is refused
// here with a reason: counts past generous caps, names of things that do not
// exist (a parent after its child, which also rules out cycles), indices past
// what they index, numbers past range. Walks are loops, never recursion.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "json_object.h"
#include "skeleton_data.h"

namespace eng {
namespace {

using nlohmann::json;

// Spine's animations nest a few levels (animation, timelines, a bone's
// timelines, keys, a curve); far deeper is a hostile file.
constexpr size_t kMaxAnimationDepth = 32;

// An animation lasts until its last key: the largest "time" in any timeline.
// Walked with a stack of its own. False when nested deeper than the format goes.
bool lastKeyTime(const json& animation, double& last) {
  // Starting at 0 gives an animation without keys a length of 0. Timelines that are not played,
  // such as events, count too, because the walk looks at every nested table and list.
  last = 0;
  std::vector<std::pair<const json*, size_t>> pending{{&animation, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    // The animation itself is depth 0 and each table or list inside adds one, so depth 32 is still
    // read and 33 is refused.
    if (depth > kMaxAnimationDepth) return false;
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (it.key() == "time" && it.value().is_number())
          last = std::max(last, it.value().get<double>());
        else if (it.value().is_structured())
          pending.push_back({&it.value(), depth + 1});
      }
    } else if (node->is_array()) {
      for (const auto& v : *node)
        if (v.is_structured()) pending.push_back({&v, depth + 1});
    }
  }
  return true;
}

// "RRGGBBAA" or "RRGGBB" (opaque) -> four 0..1 channels.
bool parseHex(const std::string& hex, float* ch) {
  // For example "FF8000" gives 1, 0.502, 0 and an alpha of 1, which is set before the loop and
  // only overwritten by a fourth pair. A bad digit returns with `ch` partly written, so a caller
  // must drop the channels on false.
  if (hex.size() != 8 && hex.size() != 6) return false;
  ch[3] = 1;
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int v = 0;
    for (size_t k = 0; k < 2; ++k) {
      char c = hex[i * 2 + k];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    ch[i] = float(v) / 255.f;
  }
  return true;
}

// Brings an angle into -180..180: 270 becomes -90, -270 becomes 90, and 180 stays as it is. fmod
// keeps the sign of its input, hence a correction on both sides.
float wrapDegrees(float d) {
  d = std::fmod(d, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}

// The state of one load. The methods must run in the order bones, slots, skin, animation, because
// each finds the names it refers to in the maps the earlier ones filled. The references belong to
// the caller of readSkeleton and must outlive the reader.
struct Reader {
  SkeletonData& data;
  SkeletonFile& file;
  float scale;
  std::string& why;
  bool v4 = false;  // 4.x curves: absolute units, several per key
  // Totals over the whole file, not per mesh or timeline, so that many small parts cannot together
  // get past the caps.
  size_t keys = 0, vertices = 0, indices = 0, weights = 0;
  // Name to index in data.bones and data.slots. file.boneNames and file.slots use the same
  // indices, so the lists must grow together.
  std::unordered_map<std::string, int> boneIndex, slotIndex;
  std::vector<std::unordered_map<std::string, int>> slotAttachments;  // per slot: name -> attachment
  // Things left out that do not stop the load; readSkeleton joins them into file.leftOut for one
  // log line.
  std::vector<std::string> notes, missingRegions;

  Reader(SkeletonData& d, SkeletonFile& f, float s, std::string& w) : data(d), file(f), scale(s), why(w) {}

  // Keeps the first reason, which is the most precise one, and returns false so that a check can
  // end with `return fail(...)`.
  bool fail(std::string w) {
    if (why.empty()) why = std::move(w);
    return false;
  }
  void note(const std::string& n) {
    if (std::find(notes.begin(), notes.end(), n) == notes.end()) notes.push_back(n);
  }

  // The attachment named `name` in the skin's slot `slot`, -1 when none.
  int findAttachment(int slot, const std::string& name) const {
    const auto& names = slotAttachments[size_t(slot)];
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
  }

  // `out` := the number at `key` of `o`, or `def` when absent. False when it is
  // there but not a number within range.
  bool num(const json& o, const char* key, double def, float& out, const std::string& what) {
    // A null counts as absent. The range is tested on the double, before narrowing to float, and
    // `out` is untouched when the value is refused.
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) {
      out = float(def);
      return true;
    }
    if (!it->is_number()) return fail(what + " has a \"" + key + "\" that is not a number");
    double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > kMaxSkeletonNumber)
      return fail(what + " has a \"" + key + "\" out of range");
    out = float(v);
    return true;
  }
  // An integer element of a list, in [lo, hi].
  bool integer(const json& v, long lo, long hi, long& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // Written as a negated range so that a NaN fails too. 3.0 passes as 3 and 3.5 is refused. With
    // hi below lo, as for a corner of a mesh without vertices, nothing passes.
    if (!(d >= double(lo) && d <= double(hi)) || d != std::floor(d)) return false;
    out = long(d);
    return true;
  }
  bool color(const json& o, const char* key, float* ch, const std::string& what) {
    auto it = o.find(key);
    // An absent colour leaves the caller's channels as they were, so they must hold the default
    // already. Unlike in num, a null is refused here.
    if (it == o.end()) return true;
    if (!it->is_string() || !parseHex(it->get<std::string>(), ch))
      return fail(what + " has a bad colour");
    return true;
  }
  // Null when the key is absent or not a list. The pointer reaches into the parsed document and is
  // good only while that lives.
  const json* list(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_array() ? &*it : nullptr;
  }

  bool bones(const json& doc);
  bool slots(const json& doc);
  bool skin(const json& doc);
  bool attachment(int slot, const std::string& key, const json& a);
  bool mesh(AttachmentData& att, const json& a, const std::string& what);
  bool linkMeshes();
  bool animation(const std::string& name, const json& anim);
  bool curveTimeline(CurveTimeline& tl, const json& keys, const std::string& what);
  bool drawOrder(DrawOrderTimeline& tl, const json& keys, const std::string& what);
};

bool Reader::bones(const json& doc) {
  auto it = doc.find("bones");
  if (it == doc.end() || !it->is_array() || it->empty()) return fail("no bones");
  if (it->size() > kMaxSkeletonBones)
    return fail("more than " + std::to_string(kMaxSkeletonBones) + " bones");
  for (const json& b : *it) {
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
      return fail("a bone without a name");
    std::string name = b["name"].get<std::string>();
    std::string what = "bone \"" + name + "\"";
    // Slots, parents and timelines find bones by name, so a second bone of the same name would
    // make those references ambiguous.
    if (boneIndex.count(name)) return fail("two bones named \"" + name + "\"");
    BoneData bone;
    if (auto p = b.find("parent"); p != b.end() && !p->is_null()) {
      auto found = p->is_string() ? boneIndex.find(p->get<std::string>()) : boneIndex.end();
      // Parents come before their children, so a parent not seen yet is
      // unknown, a child of its own child or part of a cycle.
      if (found == boneIndex.end()) return fail(what + " names a parent that does not come before it");
      bone.parent = found->second;
    }
    BoneLocal& l = bone.setup;
    float length = 0;
    if (!num(b, "length", 0, length, what) || !num(b, "x", 0, l.x, what) ||
        !num(b, "y", 0, l.y, what) || !num(b, "rotation", 0, l.rotation, what) ||
        !num(b, "scaleX", 1, l.scaleX, what) || !num(b, "scaleY", 1, l.scaleY, what) ||
        !num(b, "shearX", 0, l.shearX, what) || !num(b, "shearY", 0, l.shearY, what))
      return false;
    // Only the position is a length; rotation, scale and shear do not depend on the load scale.
    l.x *= scale;
    l.y *= scale;
    // "inherit" is looked up first and "transform" is the fallback, so the former decides when a
    // bone has both.
    auto mode = b.find("inherit");
    if (mode == b.end()) mode = b.find("transform");
    if (mode != b.end() && mode->is_string()) {
      const std::string& m = mode->get_ref<const std::string&>();
      if (m == "onlyTranslation") bone.inherit = BoneInherit::OnlyTranslation;
      else if (m != "normal") note("inherit modes other than normal and onlyTranslation (taken as normal)");
    }
    // The index is the list's size before the push below. The map copies the name, so this must
    // come before the name is moved into file.boneNames.
    boneIndex.emplace(name, int(data.bones.size()));
    file.boneNames.push_back(std::move(name));
    data.bones.push_back(bone);
  }
  return true;
}

bool Reader::slots(const json& doc) {
  auto it = doc.find("slots");
  if (it == doc.end()) return true;
  if (!it->is_array()) return fail("slots is not a list");
  if (it->size() > kMaxSkeletonSlots)
    return fail("more than " + std::to_string(kMaxSkeletonSlots) + " slots");
  for (const json& s : *it) {
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("bone") ||
        !s["bone"].is_string())
      return fail("a slot without a name or bone");
    SkeletonSlot slot;
    slot.name = s["name"].get<std::string>();
    slot.bone = s["bone"].get<std::string>();
    auto bone = boneIndex.find(slot.bone);
    if (bone == boneIndex.end())
      return fail("slot \"" + slot.name + "\" names an unknown bone \"" + slot.bone + "\"");
    // Only the name is kept for now; skin() turns it into an index once the attachments have been
    // read.
    if (auto a = s.find("attachment"); a != s.end() && a->is_string())
      slot.attachment = a->get<std::string>();
    float ch[4] = {1, 1, 1, 1};
    if (!color(s, "color", ch, "slot \"" + slot.name + "\"")) return false;
    slot.r = ch[0], slot.g = ch[1], slot.b = ch[2], slot.a = ch[3];
    if (auto bl = s.find("blend"); bl != s.end() && bl->is_string()) {
      const std::string& m = bl->get_ref<const std::string&>();
      // An unknown blend name falls back to normal instead of refusing the file.
      slot.blend = m == "additive"   ? SkeletonBlend::Additive
                   : m == "multiply" ? SkeletonBlend::Multiply
                   : m == "screen"   ? SkeletonBlend::Screen
                                     : SkeletonBlend::Normal;
    }
    SlotData sd;
    sd.bone = bone->second;
    // The colour is kept twice: in SkeletonSlot, which the game can change through findSlot, and
    // in SlotData, which those changes do not reach.
    sd.r = slot.r, sd.g = slot.g, sd.b = slot.b, sd.a = slot.a;
    slotIndex.emplace(slot.name, int(data.slots.size()));  // the first of a name wins
    data.slots.push_back(sd);
    file.slots.push_back(std::move(slot));
  }
  return true;
}

bool Reader::skin(const json& doc) {
  // Done before any early return: findAttachment indexes this by slot, and attachment timelines
  // call it even when the file has no skins.
  slotAttachments.resize(data.slots.size());
  auto it = doc.find("skins");
  if (it == doc.end()) return true;
  const json* slotsOfSkin = nullptr;
  if (it->is_object()) {  // 3.7 and before: {"default": {SLOT: {NAME: {...}}}}
    if (auto d = it->find("default"); d != it->end()) slotsOfSkin = &*d;
  } else if (it->is_array()) {  // 3.8 and 4.x: [{"name": "default", "attachments": {...}}]
    for (const json& s : *it)
      if (s.is_object() && s.value("name", json()) == "default") {
        // A default skin without attachments leaves the pointer null, which is treated below like
        // having no default skin: accepted, with nothing to attach.
        if (auto a = s.find("attachments"); a != s.end()) slotsOfSkin = &*a;
        break;
      }
  } else {
    return fail("skins is neither a table nor a list");
  }
  if (!slotsOfSkin) return true;
  if (!slotsOfSkin->is_object()) return fail("the default skin is not a table");
  for (auto s = slotsOfSkin->begin(); s != slotsOfSkin->end(); ++s) {
    auto slot = slotIndex.find(s.key());
    if (slot == slotIndex.end()) return fail("the default skin names an unknown slot \"" + s.key() + "\"");
    if (!s.value().is_object()) return fail("the skin's slot \"" + s.key() + "\" is not a table");
    for (auto a = s.value().begin(); a != s.value().end(); ++a)
      if (!attachment(slot->second, a.key(), a.value())) return false;
  }
  // Linked meshes wait until every attachment is in, since a parent may come after its child. This
  // may also turn some attachments into ones that draw nothing.
  if (!linkMeshes()) return false;
  // The setup attachment of each slot.
  for (size_t i = 0; i < data.slots.size(); ++i)
    data.slots[i].attachment = findAttachment(int(i), file.slots[i].attachment);
  return true;
}

bool Reader::attachment(int slot, const std::string& key, const json& a) {
  std::string what = "attachment \"" + key + "\"";
  if (!a.is_object()) return fail(what + " is not a table");
  AttachmentData att;
  att.name = key;
  att.slot = slot;
  std::string type = "region";
  if (auto t = a.find("type"); t != a.end() && t->is_string()) type = t->get<std::string>();
  // The region's name is the key, replaced by "name" and then by "path" when present. With key
  // "head", name "head-red" and path "faces/head", the region is "faces/head", while timelines
  // still find the attachment as "head".
  std::string path = key;
  if (auto n = a.find("name"); n != a.end() && n->is_string()) path = n->get<std::string>();
  if (auto p = a.find("path"); p != a.end() && p->is_string()) path = p->get<std::string>();
  float ch[4] = {1, 1, 1, 1};
  if (!color(a, "color", ch, what)) return false;
  att.r = ch[0], att.g = ch[1], att.b = ch[2], att.a = ch[3];
  bool drawn = type == "region" || type == "mesh" || type == "linkedmesh" || type == "skinnedmesh";
  const AtlasRegion* region = nullptr;
  if (drawn) {
    auto r = data.atlas.byName.find(path);
    if (r == data.atlas.byName.end()) {
      // Only the first five names are kept, to bound the log line. The attachment itself is still
      // added, with nothing to draw, so showing it by name hides the picture and does not fail the
      // load.
      if (missingRegions.size() < 5) missingRegions.push_back(path);
      drawn = false;
    } else {
      att.region = r->second;
      region = &data.atlas.regions[size_t(r->second)];
    }
  }
  if (!drawn) {
    att.kind = AttachmentKind::None;  // bounding boxes, paths, points, clipping: nothing to draw
  } else if (type == "region") {
    float x, y, rot, sx, sy, w, h;
    if (!num(a, "x", 0, x, what) || !num(a, "y", 0, y, what) || !num(a, "rotation", 0, rot, what) ||
        !num(a, "scaleX", 1, sx, what) || !num(a, "scaleY", 1, sy, what) ||
        !num(a, "width", 32, w, what) || !num(a, "height", 32, h, what))
      return false;
    x *= scale, y *= scale, w *= scale, h *= scale;
    // The attachment's size is the original picture's; a stripped region is the
    // part of it at its offset.
    const AtlasRegion& r = *region;
    // Node units per picture pixel. Take an original 100 wide drawn at width 100, of which a strip
    // 60 wide at offset 10 was packed: kx is 1, x0 is -50 + 10 = -40 and x1 is 20. Without the
    // offset the stripped picture would sit off its place. An original size of 0 gives a
    // corner-sized point instead of a division by zero.
    float kx = r.origWidth > 0 ? w * sx / float(r.origWidth) : 0.f;
    float ky = r.origHeight > 0 ? h * sy / float(r.origHeight) : 0.f;
    float x0 = -w * sx / 2 + r.offsetX * kx, y0 = -h * sy / 2 + r.offsetY * ky;
    float x1 = x0 + float(r.width) * kx, y1 = y0 + float(r.height) * ky;
    // Bottom left, bottom right, top right, top left, with y up. The uv list below must keep the
    // same order.
    const float local[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    float rad = rot * float(M_PI / 180.0), c = std::cos(rad), s = std::sin(rad);
    att.corners.resize(8);
    // Scale is already in the corners; they are turned about the attachment's origin first and
    // moved to x, y afterwards, so the offset itself is not turned.
    for (int i = 0; i < 4; ++i) {
      att.corners[size_t(i * 2)] = c * local[i * 2] - s * local[i * 2 + 1] + x;
      att.corners[size_t(i * 2 + 1)] = s * local[i * 2] + c * local[i * 2 + 1] + y;
    }
    // The same corners of the picture, s across and t down.
    float s0 = r.origWidth > 0 ? r.offsetX / float(r.origWidth) : 0.f;
    float s1 = r.origWidth > 0 ? (r.offsetX + float(r.width)) / float(r.origWidth) : 1.f;
    // The offset counts from the bottom but t runs down from the top, hence the flip. With an
    // original 50 high, a strip 40 high and an offset of 5, top is 5, t0 is 0.1 and t1 is 0.9.
    float top = float(r.origHeight) - r.offsetY - float(r.height);
    float t0 = r.origHeight > 0 ? top / float(r.origHeight) : 0.f;
    float t1 = r.origHeight > 0 ? (top + float(r.height)) / float(r.origHeight) : 1.f;
    const float st[8] = {s0, t1, s1, t1, s1, t0, s0, t0};
    att.uvs.resize(8);
    for (int i = 0; i < 4; ++i)
      data.atlas.uv(r, st[i * 2], st[i * 2 + 1], att.uvs[size_t(i * 2)], att.uvs[size_t(i * 2 + 1)]);
    att.vertexCount = 4;
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    att.triangles = {0, 1, 2, 2, 3, 0};
    // The index this attachment gets when it is pushed at the end of the method: it is its own
    // geometry. Nothing may be added to data.attachments in between.
    att.geometry = int(data.attachments.size());
  } else if (type == "linkedmesh") {
    att.kind = AttachmentKind::Mesh;
    auto p = a.find("parent");
    if (p == a.end() || !p->is_string()) return fail(what + " is a linked mesh without a parent");
    // Kept as a name, because the parent may not have been read yet; linkMeshes finds the geometry
    // later.
    att.parentName = p->get<std::string>();
    if (auto sk = a.find("skin"); sk != a.end() && sk->is_string() && *sk != "default")
      note("linked meshes of skins other than the default (drawn from the default skin's parent)");
  } else {
    att.kind = AttachmentKind::Mesh;
    if (!mesh(att, a, what)) return false;
  }
  if (data.attachments.size() >= kMaxSkeletonAttachments)
    return fail("more than " + std::to_string(kMaxSkeletonAttachments) + " attachments");
  // The map, the slot's list and data.attachments all use the size before the push as the index,
  // so the push has to stay last.
  slotAttachments[size_t(slot)].emplace(att.name, int(data.attachments.size()));
  data.slots[size_t(slot)].attachments.push_back(int(data.attachments.size()));
  data.attachments.push_back(std::move(att));
  return true;
}

bool Reader::mesh(AttachmentData& att, const json& a, const std::string& what) {
  const json* uvs = list(a, "uvs");
  const json* tris = list(a, "triangles");
  const json* verts = list(a, "vertices");
  if (!uvs || !tris || !verts) return fail(what + " is a mesh without uvs, triangles or vertices");
  // The uvs come as pairs, so half their number is the vertex count that the triangles and
  // vertices are checked against.
  if (uvs->size() % 2 || uvs->size() / 2 > kMaxMeshVertices)
    return fail(what + " has more than " + std::to_string(kMaxMeshVertices) + " vertices or an odd uv count");
  const size_t n = uvs->size() / 2;
  // Added to the totals before anything is copied, so an oversized mesh is refused before its
  // memory is reserved.
  vertices += n;
  indices += tris->size();
  if (vertices > kMaxSkeletonVertices || indices > kMaxSkeletonIndices)
    return fail("meshes with more than " + std::to_string(kMaxSkeletonVertices) + " vertices or " +
                std::to_string(kMaxSkeletonIndices) + " triangle corners in all");
  att.regionUVs.reserve(uvs->size());
  for (const json& v : *uvs) {
    if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > kMaxSkeletonNumber)
      return fail(what + " has a uv out of range");
    // Fractions of the original picture, not yet of the atlas page. They are kept in this form
    // because a linked mesh maps the same numbers through a different region.
    att.regionUVs.push_back(v.get<float>());
  }
  if (tris->size() % 3) return fail(what + " has a triangle list that is not in threes");
  att.triangles.reserve(tris->size());
  for (const json& v : *tris) {
    long i = 0;
    // This is the bound that lets later code index the vertices by corner without checking again.
    if (!integer(v, 0, long(n) - 1, i)) return fail(what + " has a triangle corner past its vertices");
    att.triangles.push_back(uint16_t(i));
  }
  auto number = [&](const json& v, float& out) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxSkeletonNumber) return false;
    out = float(d);
    return true;
  };
  // As many numbers as uvs means one plain x, y pair per vertex; any other length is read as
  // weighted.
  if (verts->size() == uvs->size()) {
    att.vertices.resize(verts->size());
    for (size_t i = 0; i < verts->size(); ++i) {
      if (!number((*verts)[i], att.vertices[i])) return fail(what + " has a vertex out of range");
      att.vertices[i] *= scale;
    }
  } else {
    // Weighted: per vertex a bone count, then that many (bone, x, y, weight).
    size_t at = 0;
    const size_t total = verts->size();
    for (size_t v = 0; v < n; ++v) {
      long count = 0;
      // `at` is moved past the count before the last test, which then makes sure that all the
      // groups fit. A vertex on two bones takes 9 numbers: the count 2 and twice (bone, x, y,
      // weight). The reads in the loop below rely on this.
      if (at >= total || !integer((*verts)[at++], 0, long(data.bones.size()), count) ||
          at + size_t(count) * 4 > total)
        return fail(what + " has weighted vertices that do not add up");
      weights += size_t(count);
      if (weights > kMaxSkeletonWeights) return fail("weighted meshes with too many bone groups in all");
      // Stored in two lists: weightBones takes the count and then the bone indices, vertices takes
      // x, y, weight per group. A vertex on bones 3 and 5 adds 2, 3, 5 to the first and six floats
      // to the second. The load scale applies to x and y, not to the weight.
      att.weightBones.push_back(int(count));
      for (long g = 0; g < count; ++g) {
        long bone = 0;
        if (!integer((*verts)[at], 0, long(data.bones.size()) - 1, bone))
          return fail(what + " weights a bone past the bones");
        float x, y, w;
        if (!number((*verts)[at + 1], x) || !number((*verts)[at + 2], y) || !number((*verts)[at + 3], w))
          return fail(what + " has a weighted vertex out of range");
        att.weightBones.push_back(int(bone));
        att.vertices.insert(att.vertices.end(), {x * scale, y * scale, w});
        at += 4;
      }
    }
    // Numbers left over mean that the counts and the uvs disagree about the vertices, so the mesh
    // is refused.
    if (at != total) return fail(what + " has weighted vertices that do not add up");
  }
  att.vertexCount = uint32_t(n);
  att.geometry = int(data.attachments.size());
  return true;
}

// A linked mesh draws its parent's geometry (a parent may itself be linked)
// through its own region's uvs. Chains are followed once each: a walk stops at
// a mesh already resolved, and one that meets itself is a cycle.
bool Reader::linkMeshes() {
  const size_t n = data.attachments.size();
  std::vector<uint8_t> state(n, 0);  // 0 not met, 1 on the walk now, 2 done
  std::vector<size_t> walk;
  for (size_t i = 0; i < n; ++i) {
    if (data.attachments[i].kind != AttachmentKind::Mesh || state[i] == 2) continue;
    walk.clear();
    // Stays -1 when the walk ends without a mesh: the parent is missing, draws nothing, is not a
    // mesh or leads back into the walk.
    int geometry = -1;
    for (size_t at = i;;) {
      const AttachmentData& cur = data.attachments[at];
      if (cur.kind != AttachmentKind::Mesh || state[at] == 1) break;  // not a mesh, or a cycle
      if (cur.geometry >= 0) {  // a mesh of its own, or one resolved before
        geometry = cur.geometry;
        break;
      }
      state[at] = 1;
      walk.push_back(at);
      // A parent is looked up in the slot of the linked mesh itself; one of the same name in
      // another slot does not count.
      const int parent = findAttachment(cur.slot, cur.parentName);
      if (parent < 0) break;
      at = size_t(parent);
    }
    // Everything on the walk gets the same answer. If A links to B and B to C, which has its own
    // geometry, both A and B point straight at C. If A and B link to each other, both become
    // attachments that draw nothing.
    for (size_t at : walk) {
      state[at] = 2;
      data.attachments[at].geometry = geometry;
      if (geometry < 0) {
        data.attachments[at].kind = AttachmentKind::None;
        note("linked meshes without a parent mesh (not drawn)");
      }
    }
  }
  // Page uvs, each attachment through its own region.
  for (AttachmentData& att : data.attachments) {
    if (att.kind != AttachmentKind::Mesh) continue;
    // For a mesh with its own geometry this is the attachment itself, so both sorts of mesh get
    // their page uvs here.
    const AttachmentData& g = data.attachments[size_t(att.geometry)];
    if (g.kind != AttachmentKind::Mesh) {
      att.kind = AttachmentKind::None;
      continue;
    }
    const AtlasRegion& r = data.atlas.regions[size_t(att.region)];
    att.vertexCount = g.vertexCount;
    att.uvs.resize(g.regionUVs.size());
    for (size_t k = 0; k + 1 < g.regionUVs.size(); k += 2)
      data.atlas.uv(r, g.regionUVs[k], g.regionUVs[k + 1], att.uvs[k], att.uvs[k + 1]);
  }
  return true;
}

// How a bone timeline is called in the file, what it becomes, and how many numbers each of its
// keys holds.
struct KindName {
  const char* name;
  TimelineKind kind;
  int channels;
};
constexpr KindName kBoneTimelines[] = {
    {"rotate", TimelineKind::Rotate, 1},         {"translate", TimelineKind::Translate, 2},
    {"translatex", TimelineKind::TranslateX, 1}, {"translatey", TimelineKind::TranslateY, 1},
    {"scale", TimelineKind::Scale, 2},           {"scalex", TimelineKind::ScaleX, 1},
    {"scaley", TimelineKind::ScaleY, 1},         {"shear", TimelineKind::Shear, 2},
    {"shearx", TimelineKind::ShearX, 1},         {"sheary", TimelineKind::ShearY, 1},
};

bool Reader::animation(const std::string& name, const json& anim) {
  AnimationData out;
  const std::string what = "animation \"" + name + "\"";
  if (auto b = anim.find("bones"); b != anim.end()) {
    if (!b->is_object()) return fail(what + " has bones that are not a table");
    for (auto bi = b->begin(); bi != b->end(); ++bi) {
      auto bone = boneIndex.find(bi.key());
      if (bone == boneIndex.end()) return fail(what + " names an unknown bone \"" + bi.key() + "\"");
      if (!bi.value().is_object()) return fail(what + " has a bone entry that is not a table");
      for (auto ti = bi.value().begin(); ti != bi.value().end(); ++ti) {
        const KindName* k = nullptr;
        // The match is exact; a timeline with a name outside the table is noted and skipped, and
        // the rest of the animation still plays.
        for (const KindName& kn : kBoneTimelines)
          if (ti.key() == kn.name) k = &kn;
        if (!k) {
          note("bone timelines other than rotate, translate, scale and shear");
          continue;
        }
        CurveTimeline tl;
        tl.kind = k->kind;
        tl.target = bone->second;
        tl.channels = k->channels;
        if (!curveTimeline(tl, ti.value(), what + " bone \"" + bi.key() + "\" " + ti.key())) return false;
        // A timeline without keys is dropped, so the ones that are kept have at least one.
        if (!tl.times.empty()) out.curves.push_back(std::move(tl));
      }
    }
  }
  if (auto sl = anim.find("slots"); sl != anim.end()) {
    if (!sl->is_object()) return fail(what + " has slots that are not a table");
    for (auto si = sl->begin(); si != sl->end(); ++si) {
      auto slot = slotIndex.find(si.key());
      if (slot == slotIndex.end()) return fail(what + " names an unknown slot \"" + si.key() + "\"");
      if (!si.value().is_object()) return fail(what + " has a slot entry that is not a table");
      for (auto ti = si.value().begin(); ti != si.value().end(); ++ti) {
        const std::string tw = what + " slot \"" + si.key() + "\" " + ti.key();
        const std::string& t = ti.key();
        if (t == "attachment") {
          if (!ti.value().is_array()) return fail(tw + " is not a list");
          AttachmentTimeline at;
          at.slot = slot->second;
          keys += ti.value().size();
          if (keys > kMaxAnimationKeys) return fail("more than " + std::to_string(kMaxAnimationKeys) + " animation keys");
          for (const json& key : ti.value()) {
            if (!key.is_object()) return fail(tw + " has a key that is not a table");
            float time = 0;
            if (!num(key, "time", 0, time, tw)) return false;
            // Equal times are allowed; only going back is refused, so the times are sorted for
            // whoever searches them.
            if (!at.times.empty() && time < at.times.back()) return fail(tw + " has keys out of order");
            // -1 stands for showing nothing. A key with a null name gives it, and so does a name
            // the slot does not have.
            int shown = -1;
            if (auto n = key.find("name"); n != key.end() && n->is_string())
              shown = findAttachment(at.slot, n->get_ref<const std::string&>());
            at.times.push_back(time);
            at.attachments.push_back(shown);
          }
          if (!at.times.empty()) out.attachments.push_back(std::move(at));
          continue;
        }
        CurveTimeline tl;
        tl.target = slot->second;
        // Two-colour timelines are read as plain ones through their light colour, which
        // curveTimeline picks from the key.
        if (t == "color" || t == "rgba" || t == "twoColor" || t == "rgba2") {
          tl.kind = TimelineKind::Rgba, tl.channels = 4;
        } else if (t == "rgb" || t == "rgb2") {
          tl.kind = TimelineKind::Rgb, tl.channels = 3;
        } else if (t == "alpha") {
          tl.kind = TimelineKind::Alpha, tl.channels = 1;
        } else {
          note("slot timelines other than attachment and colour");
          continue;
        }
        if (!curveTimeline(tl, ti.value(), tw)) return false;
        if (!tl.times.empty()) out.curves.push_back(std::move(tl));
      }
    }
  }
  // Both spellings feed the same timeline, so if a file has both, the keys of the second must not
  // start before the last of the first.
  for (const char* d : {"drawOrder", "draworder"})
    if (auto it = anim.find(d); it != anim.end())
      if (!drawOrder(out.drawOrder, *it, what + " draw order")) return false;
  if (anim.contains("deform") || anim.contains("ffd") || anim.contains("attachments")) note("deform timelines");
  if (anim.contains("events")) note("events");
  for (const char* c : {"ik", "transform", "path", "physics"})
    if (anim.contains(c)) note("constraint timelines");
  // Pushed even when nothing in it is played. readSkeleton adds the name and the duration right
  // after, so the three lists share one index.
  data.animations.push_back(std::move(out));
  return true;
}

// Keys of numbers with their curves. Values end in the node's units (moves
// times the load scale); Béziers end as absolute control points.
bool Reader::curveTimeline(CurveTimeline& tl, const json& list, const std::string& what) {
  if (!list.is_array()) return fail(what + " is not a list");
  keys += list.size();
  if (keys > kMaxAnimationKeys) return fail("more than " + std::to_string(kMaxAnimationKeys) + " animation keys");
  const int ch = tl.channels;
  const bool move = tl.kind == TimelineKind::Translate || tl.kind == TimelineKind::TranslateX ||
                    tl.kind == TimelineKind::TranslateY;
  const bool colour = tl.kind == TimelineKind::Rgba || tl.kind == TimelineKind::Rgb;
  const bool twoValues = ch == 2;
  // Only moves are lengths and take the load scale; angles, factors and colours stay as they are.
  const float unit = move ? scale : 1.f;
  // What a missing number means: a scale key without "y" leaves the height at 1, while an angle or
  // a move without a value is 0.
  const float neutral = tl.kind == TimelineKind::Scale || tl.kind == TimelineKind::ScaleX ||
                                tl.kind == TimelineKind::ScaleY
                            ? 1.f
                            : 0.f;
  std::vector<uint8_t> normalized;  // per key: its Bézier is in 0..1 of the interval
  for (const json& key : list) {
    if (!key.is_object()) return fail(what + " has a key that is not a table");
    float time = 0;
    if (!num(key, "time", 0, time, what)) return false;
    if (!tl.times.empty() && time < tl.times.back()) return fail(what + " has keys out of order");
    tl.times.push_back(time);
    float v[4] = {neutral, neutral, neutral, neutral};
    if (colour) {
      const char* field = key.contains("light") ? "light" : "color";
      v[3] = 1;
      if (!color(key, field, v, what)) return false;
    } else if (twoValues) {
      if (!num(key, "x", neutral, v[0], what) || !num(key, "y", neutral, v[1], what)) return false;
    } else {
      const char* field = key.contains("value") ? "value" : "angle";
      if (!num(key, field, neutral, v[0], what)) return false;
    }
    // Flat storage: channel k of key i is at i * ch + k. The code below that unwinds rotations and
    // places curves relies on it.
    for (int k = 0; k < ch; ++k) tl.values.push_back(v[k] * unit);
    CurveKind curve = CurveKind::Linear;
    bool norm = false;
    float b[16] = {};
    auto c = key.find("curve");
    // No curve leaves the key linear, as does any name other than "stepped".
    if (c == key.end() || c->is_null()) {
    } else if (c->is_string()) {
      if (*c == "stepped") curve = CurveKind::Stepped;
    } else if (c->is_number()) {  // 3.8: curve, c2, c3, c4
      // The first number sits in "curve" itself and the other three in fields of their own; the
      // defaults 0, 0, 1, 1 stand in for missing ones.
      curve = CurveKind::Bezier, norm = true;
      if (!num(key, "curve", 0, b[0], what) || !num(key, "c2", 0, b[1], what) ||
          !num(key, "c3", 1, b[2], what) || !num(key, "c4", 1, b[3], what))
        return false;
    } else if (c->is_array()) {
      curve = CurveKind::Bezier;
      // Before 4.x a list holds four numbers in 0..1 shared by all channels. From 4.x on it holds
      // four absolute ones per channel, so a translate key needs 8. A longer list passes and the
      // rest is not read.
      norm = !v4;
      const size_t want = norm ? 4 : size_t(4 * ch);
      if (c->size() < want) return fail(what + " has a curve with too few numbers");
      for (size_t i = 0; i < want; ++i) {
        const json& n = (*c)[i];
        if (!n.is_number() || !std::isfinite(n.get<double>()) || std::fabs(n.get<double>()) > kMaxSkeletonNumber)
          return fail(what + " has a curve number out of range");
        b[i] = n.get<float>();
      }
    } else {
      return fail(what + " has a curve that is neither a name, a number nor a list");
    }
    tl.curves.push_back(curve);
    normalized.push_back(norm);
    // Every key gets four numbers per channel, linear and stepped ones too, so that the numbers of
    // channel k of key i start at (i * ch + k) * 4.
    for (int k = 0; k < ch; ++k)
      for (int i = 0; i < 4; ++i) tl.bezier.push_back(norm ? b[i] : b[k * 4 + i]);
  }
  const size_t n = tl.times.size();
  // Rotation takes the shorter way: each key is unwound to within half a turn
  // of the one before it; `shift` is how far each moved.
  std::vector<float> shift(n, 0.f);
  if (tl.kind == TimelineKind::Rotate)
    for (size_t i = 1; i < n; ++i) {
      float raw = tl.values[i];
      // The subtraction in brackets gives back the previous key's raw angle. With raw keys 0, 170
      // and -170, the last differs by -340, which wraps to 20, so it becomes 190 with a shift of
      // 360 and the bone turns 20 degrees on instead of 340 back.
      tl.values[i] = tl.values[i - 1] + wrapDegrees(raw - (tl.values[i - 1] - shift[i - 1]));
      shift[i] = tl.values[i] - raw;
    }
  for (size_t i = 0; i < n; ++i) {
    if (tl.curves[i] != CurveKind::Bezier) continue;
    // Must come before the next key's time is read, which for the last key would be past the end.
    if (i + 1 == n) {
      tl.curves[i] = CurveKind::Linear;  // nothing follows the last key
      continue;
    }
    // The keys were checked to be in time order, so t0 is not above t3, which std::clamp below
    // requires.
    const float t0 = tl.times[i], t3 = tl.times[i + 1];
    for (int k = 0; k < ch; ++k) {
      float* b = &tl.bezier[(i * size_t(ch) + size_t(k)) * 4];
      const float v0 = tl.values[i * size_t(ch) + size_t(k)], v3 = tl.values[(i + 1) * size_t(ch) + size_t(k)];
      if (normalized[i]) {
        // From fractions of the interval to real times and values. Between time 1, value 10 and
        // time 3, value 20, the numbers 0.25, 0, 0.75, 1 become the points (1.5, 10) and (2.5,
        // 20). The values are already scaled and unwound, so nothing more is applied.
        b[0] = t0 + b[0] * (t3 - t0), b[1] = v0 + b[1] * (v3 - v0);
        b[2] = t0 + b[2] * (t3 - t0), b[3] = v0 + b[3] * (v3 - v0);
      } else {
        // Absolute values still have the file's units and raw angles. Each control point moves
        // with the key it belongs to, the first with this key and the second with the next;
        // otherwise an unwound rotation would swing through a full turn.
        b[1] = b[1] * unit + shift[i];
        b[3] = b[3] * unit + shift[i + 1];
      }
      // Control times inside the interval keep the curve a function of time.
      b[0] = std::clamp(b[0], t0, t3);
      b[2] = std::clamp(b[2], t0, t3);
    }
  }
  return true;
}

// Each key's order in full: the named slots moved by their offsets from their
// setup places, the others in their setup order around them.
bool Reader::drawOrder(DrawOrderTimeline& tl, const json& list, const std::string& what) {
  if (!list.is_array()) return fail(what + " is not a list");
  const size_t n = data.slots.size();
  // Each key stores a place for every slot, so besides the number of keys their product with the
  // slots is capped.
  keys += list.size();
  if (keys > kMaxAnimationKeys || list.size() * n > kMaxAnimationKeys * 4)
    return fail(what + " has more keys than slots allow");
  std::vector<int> unchanged;
  for (const json& key : list) {
    if (!key.is_object()) return fail(what + " has a key that is not a table");
    float time = 0;
    if (!num(key, "time", 0, time, what)) return false;
    if (!tl.times.empty() && time < tl.times.back()) return fail(what + " has keys out of order");
    const size_t base = tl.orders.size();
    // -1 marks a place not taken yet. The pointer below is taken after the resize, which may move
    // the list.
    tl.orders.resize(base + n, -1);
    int* order = tl.orders.data() + base;
    unchanged.clear();
    // The next slot in setup order not yet dealt with. Slots passed over on the way to a named one
    // go to `unchanged`, so each slot is either placed or listed there, once.
    size_t original = 0;
    if (auto offs = key.find("offsets"); offs != key.end() && offs->is_array()) {
      for (const json& o : *offs) {
        if (!o.is_object() || !o.contains("slot") || !o["slot"].is_string())
          return fail(what + " has an offset without a slot");
        auto slot = slotIndex.find(o["slot"].get<std::string>());
        if (slot == slotIndex.end()) return fail(what + " names an unknown slot");
        long off = 0;
        if (o.contains("offset") && !integer(o["offset"], -long(n), long(n), off))
          return fail(what + " has an offset out of range");
        const size_t s = size_t(slot->second);
        // The offsets must name slots in rising setup order. This also refuses a slot named twice,
        // since `original` is already past it.
        if (s < original) return fail(what + " has offsets out of slot order");
        while (original < s) unchanged.push_back(int(original++));
        long to = long(s) + off;
        // The place must exist and be free; two slots sent to the same place would lose one of
        // them.
        if (to < 0 || to >= long(n) || order[to] != -1) return fail(what + " moves a slot out of place");
        order[to] = int(original++);
      }
    }
    while (original < n) unchanged.push_back(int(original++));
    // Fills the free places from the back with the remaining slots, which keeps their order. With
    // four slots and slot 0 moved by 2, place 2 holds 0 and the rest take 3, 2, 1 from the back,
    // giving 1, 2, 0, 3. There are as many free places as remaining slots, so `unchanged` cannot
    // run out.
    for (size_t i = n; i-- > 0;)
      if (order[i] == -1) {
        order[i] = unchanged.back();
        unchanged.pop_back();
      }
    // One time per block of n places, so the order of key k starts at k * n.
    tl.times.push_back(time);
  }
  return true;
}

}  // namespace

// Expects data.atlas to be read already and `data`, `file` and `why` to be otherwise empty, since
// indices are taken from the sizes of the lists. On false both may be partly filled and must be
// thrown away.
bool readSkeleton(const std::string& text, float scale, SkeletonData& data, SkeletonFile& file,
                  std::string& why) {
  json doc;
  if (!detail::parseJsonObject(text, doc, why)) return false;
  // The scale comes from the caller, not the file, but it multiplies positions and sizes, so a NaN
  // or a huge one would spoil them all.
  if (!std::isfinite(scale) || !(std::fabs(scale) <= kMaxSkeletonNumber)) {
    why = "a load scale out of range";
    return false;
  }
  Reader rd(data, file, scale, why);
  if (auto sk = doc.find("skeleton"); sk != doc.end() && sk->is_object()) {
    auto v = sk->find("spine");
    // Only the first digit of the version decides: "4.1.20" is read with the newer curves,
    // "3.8.99" with the older ones, and so is a file that gives no version.
    rd.v4 = v != sk->end() && v->is_string() && !v->get_ref<const std::string&>().empty() &&
            v->get_ref<const std::string&>()[0] >= '4' && v->get_ref<const std::string&>()[0] <= '9';
  }
  if (!rd.bones(doc) || !rd.slots(doc) || !rd.skin(doc)) return false;
  for (const char* c : {"ik", "transform", "path"})
    if (auto it = doc.find(c); it != doc.end() && it->is_array() && !it->empty())
      rd.note(std::string(c) + " constraints");
  if (auto anims = doc.find("animations"); anims != doc.end()) {
    if (!anims->is_object()) return rd.fail("animations is not a table");
    if (anims->size() > kMaxAnimations)
      return rd.fail("more than " + std::to_string(kMaxAnimations) + " animations");
    for (auto it = anims->begin(); it != anims->end(); ++it) {
      if (!it.value().is_object()) return rd.fail("animation \"" + it.key() + "\" is not a table");
      double last = 0;
      // Runs before the timelines are read, so a file nested too deeply is refused first, and the
      // duration also covers keys in timelines that are skipped.
      if (!lastKeyTime(it.value(), last))
        return rd.fail("animation \"" + it.key() + "\" is nested too deeply");
      if (last > kMaxSkeletonNumber)
        return rd.fail("animation \"" + it.key() + "\" has a key time out of range");
      if (!rd.animation(it.key(), it.value())) return false;
      file.animationNames.push_back(it.key());
      file.durations.push_back(static_cast<float>(last));
    }
  }
  if (!rd.missingRegions.empty()) {
    std::string names;
    for (const auto& n : rd.missingRegions) names += (names.empty() ? "" : ", ") + n;
    rd.note("attachments whose region is not in the atlas (" + names + ")");
  }
  for (const auto& n : rd.notes) file.leftOut += (file.leftOut.empty() ? "" : "; ") + n;
  // Working state, and the most a pose can need.
  data.locals.resize(data.bones.size());
  data.current.resize(data.slots.size());
  for (size_t i = 0; i < data.slots.size(); ++i) {
    // Each slot starts out showing its setup attachment.
    data.current[i] = data.slots[i].attachment;
    size_t mostV = 0, mostI = 0;
    // A slot shows one attachment at a time, so its need is that of its largest one, and the
    // skeleton's is the sum over the slots. A slot with attachments of 4 and 20 vertices and
    // another with 4 need 24. init reserves its buffers from these totals.
    for (int a : data.slots[i].attachments) {
      const AttachmentData& att = data.attachments[size_t(a)];
      if (att.kind == AttachmentKind::None) continue;
      mostV = std::max(mostV, size_t(att.vertexCount));
      // Triangles are counted on the attachment that owns the geometry, because a linked mesh has
      // none of its own.
      mostI = std::max(mostI, data.attachments[size_t(att.geometry)].triangles.size());
    }
    data.mostVertices += mostV;
    data.mostIndices += mostI;
  }
  return true;
}

}  // namespace eng
