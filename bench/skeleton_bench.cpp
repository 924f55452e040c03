// Skeleton posing per frame: the busiest skeleton the game could hold (a tree
// of bones all animated with Bézier, linear and stepped keys, slots showing
// regions and weighted meshes, colour, attachment and draw-order keys), posed
// and turned into pieces each frame. Beside it, a plain port doing the same
// work from the parsed JSON, as a first port would: every frame it walks the
// document, finds bones, slots, timelines and attachments by name in maps and
// JSON objects, and computes the same matrices and vertices with the same
// arithmetic (its checksum must match ours). Timed in alternating blocks in one
// run; the figure to read is the median of the per-pair ratios (ours / plain;
// ours_ns and theirs_ns are a frame of each).
// The steady frame's heap allocations are counted too (the target is none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "alloc_count.h"
#include "pair_timing.h"
#include "eng/eng.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr float kDt = 1.f / 60.f;
// The port's meshes carry 64 vertices each and its regions 4, so a frame with all 48 slots shown
// holds 40 * 4 + 8 * 64 = 672 vertices.
constexpr int kBones = 64, kRegions = 40, kMeshes = 8, kGrid = 8;  // a mesh is kGrid x kGrid vertices
constexpr int kSlots = kRegions + kMeshes;
constexpr float kDuration = 2.f;

std::string regionName(int i) { return "r" + std::to_string(i); }

// The atlas: one page, a 32 x 32 cell per region, every fifth stored turned
// and every seventh stripped.
std::string busyAtlas() {
  // The port's parser tells the lines apart by this layout: the page's own lines start at the
  // margin and hold a colon, a region's name starts at the margin without one, and a region's
  // properties are indented.
  std::string a = "busy.png\nsize: 1024,1024\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
  for (int i = 0; i < kSlots; ++i) {
    // Cells sit 64 pixels apart, 16 to a row, so the 48 regions take three rows of the page;
    // region 17 is at 64, 64.
    int x = (i % 16) * 64, y = (i / 16) * 64;
    a += regionName(i) + "\n  rotate: " + (i % 5 == 0 ? "true" : "false") + "\n  xy: " +
         std::to_string(x) + ", " + std::to_string(y) + "\n  size: 32, 32\n";
    // Regions 0 and 35 are both turned and stripped, so the two cases are also met together.
    a += i % 7 == 0 ? "  orig: 40, 36\n  offset: 3, 2\n" : "  orig: 32, 32\n  offset: 0, 0\n";
  }
  return a;
}

json busySkeleton() {
  json bones = json::array({{{"name", "b0"}}});
  // The parent of bone i is (i - 1) / 2, a binary tree: b5 hangs from b2. A parent thus comes
  // before its children in the array, which the port needs, since it computes world matrices in
  // one pass.
  for (int i = 1; i < kBones; ++i)
    bones.push_back({{"name", "b" + std::to_string(i)}, {"parent", "b" + std::to_string((i - 1) / 2)},
                     {"x", 10 + i % 7}, {"y", i % 5}, {"rotation", (i * 13) % 90}, {"scaleX", 1 + (i % 3) * 0.1}});
  json slots = json::array(), skin = json::object();
  for (int i = 0; i < kSlots; ++i) {
    std::string name = "s" + std::to_string(i);
    slots.push_back({{"name", name}, {"bone", "b" + std::to_string((i * 3) % kBones)}, {"attachment", regionName(i)},
                     {"color", i % 2 ? "ffffffff" : "ff8040c0"}});
    if (i < kRegions) {
      // No y is written here, and the port's region code reads none; a y added to this attachment
      // has to be added there too.
      skin[name][regionName(i)] = {{"width", 32}, {"height", 32}, {"x", i % 4}, {"rotation", i * 7}};
      continue;
    }
    // A grid of vertices, each weighted to three bones.
    json uvs = json::array(), verts = json::array(), tris = json::array();
    // Each vertex takes 13 numbers: the count 3, then bone index, x, y and weight for each bone.
    // The bones are 11 apart, hence distinct, and the weights 0.5, 0.25 and 0.25 add up to 1.
    for (int v = 0; v < kGrid * kGrid; ++v) {
      float s = float(v % kGrid) / (kGrid - 1), t = float(v / kGrid) / (kGrid - 1);
      uvs.push_back(s), uvs.push_back(t);
      verts.push_back(3);
      for (int k = 0; k < 3; ++k)
        verts.insert(verts.end(), {(i + v + k * 11) % kBones, s * 32 - 16, t * 32 - 16, k == 0 ? 0.5 : 0.25});
    }
    for (int r = 0; r + 1 < kGrid; ++r)
      for (int c = 0; c + 1 < kGrid; ++c) {
        // Each grid cell gives two triangles; cell 0 gives 0, 1, 8 and 1, 9, 8. The 49 cells make
        // 98 triangles a mesh.
        int a = r * kGrid + c;
        tris.insert(tris.end(), {a, a + 1, a + kGrid, a + 1, a + kGrid + 1, a + kGrid});
      }
    skin[name][regionName(i)] = {{"type", "mesh"}, {"uvs", uvs}, {"triangles", tris}, {"vertices", verts},
                                 {"hull", 4 * (kGrid - 1)}};
  }
  json animBones = json::object();
  for (int i = 0; i < kBones; ++i) {
    json rotate = json::array();
    for (int k = 0; k < 5; ++k) {
      // Neighbouring keys differ by 37 or -23 degrees, within half a turn, so the shortest way
      // round is the plain difference.
      float t = kDuration * float(k) / 4, v = float((k * 37 + i) % 60) - 30;
      json key = {{"time", t}, {"value", v}};
      // The four numbers are two handles, each a time and a value. For b0 at k = 1 the key is 7
      // degrees at 0.5 s and the handles are 0.6, 12 and 0.9, 2. The last key has no curve because
      // no key follows it.
      if (k < 4) key["curve"] = {t + 0.1f, v + 5, t + 0.4f, v - 5};  // 4.x: seconds and degrees
      rotate.push_back(key);
    }
    // The last translate key leaves out x and y, which then count as 0, so the bone drifts back to
    // its setup position by the end. The first scale key is stepped and holds until 1 s.
    animBones["b" + std::to_string(i)] = {
        {"rotate", rotate},
        {"translate", {{{"time", 0}, {"x", 0}, {"y", 0}}, {{"time", 1}, {"x", i % 9}, {"y", -(i % 4)}}, {{"time", kDuration}}}},
        {"scale", {{{"time", 0}, {"x", 1}, {"y", 1}, {"curve", "stepped"}}, {{"time", 1}, {"x", 1.2}, {"y", 0.9}}}}};
  }
  json animSlots = json::object();
  for (int i = 0; i < 16; ++i)
    animSlots["s" + std::to_string(i)]["rgba"] = {{{"time", 0}, {"color", "ffffffff"}},
                                                  {{"time", 1}, {"color", "80c0ff40"}},
                                                  {{"time", kDuration}, {"color", "ffffffff"}}};
  // These four slots are empty from 0.5 s to 1.5 s, so the number of vertices changes within a
  // loop: 656 while they are hidden, 672 otherwise.
  for (int i = 16; i < 20; ++i)
    animSlots["s" + std::to_string(i)]["attachment"] = {{{"time", 0.5}, {"name", nullptr}},
                                                        {{"time", 1.5}, {"name", regionName(i)}}};
  json drawOrder = json::array();
  // Each key moves slot k three places later and slot 20 + k two places earlier. The offsets are
  // listed in slot order, which the port's single pass over them relies on.
  for (int k = 0; k < 4; ++k)
    drawOrder.push_back({{"time", 0.5 * k},
                         {"offsets", {{{"slot", "s" + std::to_string(k)}, {"offset", 3}},
                                      {{"slot", "s" + std::to_string(20 + k)}, {"offset", -2}}}}});
  return {{"skeleton", {{"spine", "4.1.24"}}}, {"bones", bones}, {"slots", slots},
          {"skins", {{{"name", "default"}, {"attachments", skin}}}},
          {"animations", {{"animation", {{"bones", animBones}, {"slots", animSlots}, {"drawOrder", drawOrder}}}}}};
}

// ------------------------------------------------------------------ plain port
namespace plain {

struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
};
struct Region {
  int x, y, w, h, ow, oh, pageW, pageH;
  float ox, oy;
  bool rotated;
};

// Brings an angle into -180 to 180 so that a turn takes the shorter way: 270 becomes -90 and -190
// becomes 170.
float wrap(float d) {
  d = std::fmod(d, 360.f);
  return d > 180 ? d - 360 : d < -180 ? d + 360 : d;
}
// Reads the i-th pair of hex digits as a fraction of 255: for ff8040c0, i = 1 gives 0x80, about
// 0.502.
float hex(const std::string& s, int i) { return float(std::stoi(s.substr(size_t(i) * 2, 2), nullptr, 16)) / 255.f; }

// Finds the curve parameter whose time is the one asked for by halving the interval 24 times, then
// evaluates the value there. The handle times are clamped between the two keys so that time never
// runs backwards along the curve, which the halving depends on; the handle values are left free.
float bezier(float time, float t0, float v0, const json& c, size_t at, float t3, float v3) {
  float b0 = std::clamp(c[at].get<float>(), t0, t3), b1 = c[at + 1].get<float>();
  float b2 = std::clamp(c[at + 2].get<float>(), t0, t3), b3 = c[at + 3].get<float>();
  float lo = 0, hi = 1, s = 0.5f;
  for (int i = 0; i < 24; ++i) {
    s = (lo + hi) * 0.5f;
    float u = 1 - s;
    float x = u * u * u * t0 + 3 * u * u * s * b0 + 3 * u * s * s * b2 + s * s * s * t3;
    (x < time ? lo : hi) = s;
  }
  float u = 1 - s;
  return u * u * u * v0 + 3 * u * u * s * b1 + 3 * u * s * s * b3 + s * s * s * v3;
}

// The values of `fields` at `time` in a list of keys, by a scan from the start.
template <size_t N>
bool sample(const json& keys, float time, const char* const (&fields)[N], float neutral, float* out,
            bool angle = false) {
  // Before the first key nothing is written to out and false is returned, so the caller keeps the
  // setup pose.
  if (keys.empty() || time < keys[0].value("time", 0.f)) return false;
  size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].value("time", 0.f) <= time) ++i;
  for (size_t f = 0; f < N; ++f) out[f] = keys[i].value(fields[f], neutral);
  // After the last key its values hold, and there is no next key to read.
  if (i + 1 == keys.size()) return true;
  const json& k = keys[i];
  auto curve = k.find("curve");
  if (curve != k.end() && curve->is_string()) return true;  // stepped
  float t0 = k.value("time", 0.f), t3 = keys[i + 1].value("time", 0.f);
  for (size_t f = 0; f < N; ++f) {
    float v0 = out[f], v3 = keys[i + 1].value(fields[f], neutral);
    // The target is restated relative to v0, so that the interpolation below goes the short way
    // round.
    if (angle) v3 = v0 + wrap(v3 - v0);
    // A curve holds four numbers per field, hence f * 4. Without one the step is linear: b5's x at
    // 1.5 s lies between 5 at 1 s and 0 at 2 s, giving 2.5.
    out[f] = curve != k.end() ? bezier(time, t0, v0, *curve, f * 4, t3, v3)
                              : v0 + (v3 - v0) * (time - t0) / (t3 - t0);
  }
  return true;
}

// Only the atlas is digested at load; the skeleton stays a JSON document that frame() walks anew
// at each call, leaving its result in vertices, uvs and indices.
struct Port {
  json doc;
  std::map<std::string, Region> regions;
  std::vector<float> vertices, uvs;
  std::vector<uint16_t> indices;

  Port(const std::string& skeleton, const std::string& atlas) : doc(json::parse(skeleton)) {
    // The atlas once, by name: a port reads it at load too.
    std::istringstream in(atlas);
    std::string line, name;
    int pw = 0, ph = 0;
    while (std::getline(in, line)) {
      // The page size is taken only while no region has been named. The page's file name is
      // excluded in the next test because it has no colon either: taken for a region, it would set
      // name and this branch would never run.
      if (line.rfind("size: ", 0) == 0 && name.empty()) std::sscanf(line.c_str(), "size: %d,%d", &pw, &ph);
      else if (!line.empty() && line[0] != ' ' && line.find(':') == std::string::npos && line != "busy.png") {
        name = line;
        regions[name] = Region{0, 0, 0, 0, 0, 0, pw, ph, 0, 0, false};
      } else if (!name.empty()) {
        Region& r = regions[name];
        if (line.find("rotate: true") != std::string::npos) r.rotated = true;
        // Every property line is tried against each format in turn; one that does not match stops
        // before its first number and leaves the fields as they were.
        std::sscanf(line.c_str(), "  xy: %d, %d", &r.x, &r.y);
        std::sscanf(line.c_str(), "  size: %d, %d", &r.w, &r.h);
        std::sscanf(line.c_str(), "  orig: %d, %d", &r.ow, &r.oh);
        if (line.rfind("  offset:", 0) == 0) std::sscanf(line.c_str(), "  offset: %f, %f", &r.ox, &r.oy);
      }
    }
  }

  // Maps s, t on the unstripped picture to the page. The offset is measured from the bottom left,
  // so the rows stripped above are what remains: for 40 x 36 holding 32 x 32 at 3, 2, top is 36 -
  // 2 - 32 = 2. In a turned region, moving right in the picture moves up the page.
  void uv(const Region& r, float s, float t) {
    float ps = (s * float(r.ow) - r.ox) / float(r.w), top = float(r.oh) - r.oy - float(r.h);
    float pt = (t * float(r.oh) - top) / float(r.h);
    float px = r.rotated ? float(r.x) + pt * float(r.h) : float(r.x) + ps * float(r.w);
    float py = r.rotated ? float(r.y) + (1 - ps) * float(r.w) : float(r.y) + pt * float(r.h);
    uvs.push_back(px / float(r.pageW));
    uvs.push_back(py / float(r.pageH));
  }

  void frame(float time) {
    const json& anim = doc["animations"]["animation"];
    std::map<std::string, Matrix> worlds;
    for (const json& b : doc["bones"]) {
      const std::string& name = b["name"].get_ref<const std::string&>();
      float x = b.value("x", 0.f), y = b.value("y", 0.f), rot = b.value("rotation", 0.f);
      float sx = b.value("scaleX", 1.f), sy = b.value("scaleY", 1.f);
      // The lookup is tested first because operator[] on a const JSON object requires the key to
      // exist.
      if (anim["bones"].contains(name)) {
        const json& tl = anim["bones"][name];
        static const char* const angle[] = {"value"};
        static const char* const xy[] = {"x", "y"};
        float v[2];
        // Keys are relative to the setup pose: rotation and translation are added, scale is
        // multiplied. That is why a missing field counts as 0 for the first two and 1 for scale.
        if (tl.contains("rotate") && sample(tl["rotate"], time, angle, 0, v, true)) rot += v[0];
        if (tl.contains("translate") && sample(tl["translate"], time, xy, 0, v)) x += v[0], y += v[1];
        if (tl.contains("scale") && sample(tl["scale"], time, xy, 1, v)) sx *= v[0], sy *= v[1];
      }
      // The matrix columns are the bone's two axes, the second a quarter turn on from the first,
      // each stretched by its own scale.
      float ra = rot * float(M_PI / 180), rb = (rot + 90) * float(M_PI / 180);
      Matrix l{std::cos(ra) * sx, std::cos(rb) * sy, std::sin(ra) * sx, std::sin(rb) * sy, x, y};
      if (!b.contains("parent")) {
        worlds[name] = l;
        continue;
      }
      // The parent's matrix must already be in the map: an unknown name would insert an identity
      // matrix. Inserting the child afterwards leaves this reference valid, as std::map does not
      // move its elements.
      const Matrix& p = worlds[b["parent"].get<std::string>()];
      worlds[name] = {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.c * l.a + p.d * l.c, p.c * l.b + p.d * l.d,
                      p.a * x + p.b * y + p.x, p.c * x + p.d * y + p.y};
    }
    // Draw order from the key in force.
    const json& slots = doc["slots"];
    std::vector<std::string> order;
    for (const json& s : slots) order.push_back(s["name"]);
    const json& dk = anim["drawOrder"];
    // Searches from the last key back and applies just the first one whose time has come, since
    // offsets count from the setup order and do not add up from key to key.
    for (size_t k = dk.size(); k-- > 0;) {
      if (dk[k].value("time", 0.f) > time) continue;
      std::map<std::string, int> index;
      for (size_t i = 0; i < order.size(); ++i) index[order[i]] = int(i);
      std::vector<int> placed(order.size(), -1), rest;
      size_t original = 0;
      for (const json& o : dk[k]["offsets"]) {
        size_t s = size_t(index[o["slot"].get<std::string>()]);
        while (original < s) rest.push_back(int(original++));
        // Slots passed over on the way to s go to rest in their order. With key 0, slot 0 lands in
        // place 3 and slot 20 in place 18.
        placed[size_t(long(s) + o["offset"].get<long>())] = int(original++);
      }
      while (original < order.size()) rest.push_back(int(original++));
      // The places still free are filled from the back with the unmoved slots, so those keep their
      // relative order: key 0 gives 1, 2, 3, 0, 4 and so on.
      for (size_t i = placed.size(); i-- > 0;)
        if (placed[i] < 0) placed[i] = rest.back(), rest.pop_back();
      std::vector<std::string> names;
      for (int p : placed) names.push_back(order[size_t(p)]);
      order = names;
      break;
    }
    // Clearing keeps the capacity, so these arrays are refilled in place once they have grown.
    vertices.clear(), uvs.clear(), indices.clear();
    const json& skin = doc["skins"][0]["attachments"];
    for (const std::string& name : order) {
      const json* slot = nullptr;
      for (const json& s : slots)
        if (s["name"] == name) slot = &s;
      std::string attachment = slot->value("attachment", "");
      float colour[4] = {hex((*slot)["color"], 0), hex((*slot)["color"], 1), hex((*slot)["color"], 2),
                         hex((*slot)["color"], 3)};
      if (anim["slots"].contains(name)) {
        const json& tl = anim["slots"][name];
        if (tl.contains("rgba")) {
          const json& keys = tl["rgba"];
          // The scan takes the first key as already in force, which holds because the rgba keys
          // start at time 0. The result replaces the slot's setup colour: s0's alpha at 0.5 s is
          // halfway from 1 to 64/255, about 0.63.
          size_t i = 0;
          while (i + 1 < keys.size() && keys[i + 1]["time"].get<float>() <= time) ++i;
          for (int c = 0; c < 4; ++c) {
            float v0 = hex(keys[i]["color"], c);
            if (i + 1 < keys.size()) {
              float t0 = keys[i]["time"], t3 = keys[i + 1]["time"];
              v0 += (hex(keys[i + 1]["color"], c) - v0) * (time - t0) / (t3 - t0);
            }
            colour[c] = v0;
          }
        }
        if (tl.contains("attachment")) {
          // The last key reached wins, and a null name empties the slot; before the first key the
          // setup attachment stays.
          for (const json& k : tl["attachment"])
            if (k["time"].get<float>() <= time) attachment = k["name"].is_null() ? "" : k["name"].get<std::string>();
        }
      }
      if (attachment.empty() || colour[3] <= 0) continue;
      const json& att = skin[name][attachment];
      const Region& r = regions[att.value("path", attachment)];
      const Matrix& w = worlds[(*slot)["bone"].get<std::string>()];
      if (att.value("type", "region") == "region") {
        float wd = att["width"], ht = att["height"], ax = att.value("x", 0.f), rot = att.value("rotation", 0.f);
        float kx = wd / float(r.ow), ky = ht / float(r.oh);
        // The quad covers only the stored part of the picture. Region 0 is 32 wide from 40
        // original pixels, so kx is 0.8 and x runs from -16 + 3 * 0.8 = -13.6 to 12.
        float x0 = -wd / 2 + r.ox * kx, y0 = -ht / 2 + r.oy * ky, x1 = x0 + float(r.w) * kx, y1 = y0 + float(r.h) * ky;
        float c = std::cos(rot * float(M_PI / 180)), s = std::sin(rot * float(M_PI / 180));
        const float local[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
        for (int i = 0; i < 4; ++i) {
          float px = c * local[i * 2] - s * local[i * 2 + 1] + ax, py = s * local[i * 2] + c * local[i * 2 + 1];
          vertices.push_back(w.a * px + w.b * py + w.x);
          vertices.push_back(w.c * px + w.d * py + w.y);
        }
        float s0 = r.ox / float(r.ow), s1 = (r.ox + float(r.w)) / float(r.ow), top = float(r.oh) - r.oy - float(r.h);
        float t0 = top / float(r.oh), t1 = (top + float(r.h)) / float(r.oh);
        // The corners follow the order of local, from the bottom left round to the top left; t
        // grows downwards, so the bottom corners take t1.
        uv(r, s0, t1), uv(r, s1, t1), uv(r, s1, t0), uv(r, s0, t0);
        // Indices count from the attachment's own first vertex, not from the start of the shared
        // array.
        indices.insert(indices.end(), {0, 1, 2, 2, 3, 0});
        continue;
      }
      const json& verts = att["vertices"];
      const json& regionUVs = att["uvs"];
      // The inner loop moves at past four numbers per bone, so it stands on the next vertex's
      // count when the outer loop comes round.
      for (size_t at = 0; at < verts.size();) {
        int count = verts[at++];
        float x = 0, y = 0;
        for (int k = 0; k < count; ++k, at += 4) {
          // Vertices name bones by index; the name can be rebuilt from it because busySkeleton
          // calls bone i "b" followed by i.
          const Matrix& bw = worlds["b" + std::to_string(verts[at].get<int>())];
          float px = verts[at + 1], py = verts[at + 2], wt = verts[at + 3];
          x += (bw.a * px + bw.b * py + bw.x) * wt;
          y += (bw.c * px + bw.d * py + bw.y) * wt;
        }
        vertices.push_back(x);
        vertices.push_back(y);
      }
      for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) uv(r, regionUVs[i], regionUVs[i + 1]);
      for (const json& t : att["triangles"]) indices.push_back(t.get<uint16_t>());
    }
  }
};

}  // namespace plain

// The weights 1, 2, 3 repeat along the array, so exchanging x and y changes the sum: 1, 2 gives 5
// while 2, 1 gives 4.
double checksum(const std::vector<float>& v) {
  double s = 0;
  for (size_t i = 0; i < v.size(); ++i) s += double(v[i]) * double(1 + i % 3);
  return s;
}

struct Busy {
  fs::path dir = fs::temp_directory_path() / ("skeleton-bench-" + std::to_string(::getpid()));
  std::string json, atlas;
  eng::SkeletonAnimation* sk = nullptr;
  Busy() {
    fs::create_directories(dir);
    json = busySkeleton().dump();
    atlas = busyAtlas();
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete before the skeleton is loaded from them.
    std::ofstream(dir / "busy.json") << json;
    std::ofstream(dir / "busy.atlas") << atlas;
    eng::Director::reset();
    sk = eng::SkeletonAnimation::createWithJsonFile((dir / "busy.json").string(), (dir / "busy.atlas").string());
    if (!sk->isLoaded()) std::abort();
    // This reference keeps the skeleton alive without a parent node; the destructor gives it back
    // before the director is reset.
    sk->retain();
    sk->setAnimation(0, "animation", true);
  }
  ~Busy() {
    sk->release();
    eng::Director::reset();
    fs::remove_all(dir);
  }
};

constexpr int kFramesPerBlock = 20;

void BM_SkeletonPoseVsPlainPort(benchmark::State& state) {
  Busy busy;
  plain::Port port(busy.json, busy.atlas);
  double time = 0;
  auto ours = [&] {
    for (int i = 0; i < kFramesPerBlock; ++i) {
      busy.sk->update(kDt);
      benchmark::DoNotOptimize(busy.sk->getPieces().data());
    }
  };
  auto theirs = [&] {
    for (int i = 0; i < kFramesPerBlock; ++i) {
      // Time wraps at the animation's length; the port itself does not loop.
      time = std::fmod(time + double(kDt), double(kDuration));
      port.frame(float(time));
      benchmark::DoNotOptimize(port.vertices.data());
    }
  };
  pairUp(state, ours, theirs, kFramesPerBlock);
  // Both at the same time of the animation: the same triangles.
  port.frame(float(busy.sk->getTrack(0)->time));
  state.counters["vertices"] = double(busy.sk->getVertices().size() / 2);
  const double a = checksum(busy.sk->getVertices()) + checksum(busy.sk->getUVs());
  const double b = checksum(port.vertices) + checksum(port.uvs);
  state.counters["checksum"] = a;
  state.counters["checksum_gap"] = std::fabs(a - b) / std::max(1.0, std::fabs(a));  // 0: the same arithmetic
  // The comparison is negated so that a NaN in either sum also counts as a mismatch.
  if (busy.sk->getVertices().size() != port.vertices.size() || !(std::fabs(a - b) <= 1e-4 * std::fabs(a)))
    state.SkipWithError("the plain port does not draw the same triangles");
}
BENCHMARK(BM_SkeletonPoseVsPlainPort)->Iterations(200);

void BM_SkeletonSteadyFrameAllocations(benchmark::State& state) {
  Busy busy;
  // 240 frames are 4 s, two passes of the animation, so storage that grows when hidden slots
  // return has grown before counting starts.
  for (int i = 0; i < 240; ++i) busy.sk->update(kDt), busy.sk->getPieces();  // warm up: every key met
  uint64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    uint64_t before = g_allocations.load(std::memory_order_relaxed);
    busy.sk->update(kDt);
    benchmark::DoNotOptimize(busy.sk->getPieces().data());
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = double(allocations) / double(frames ? frames : 1);
}
BENCHMARK(BM_SkeletonSteadyFrameAllocations);

}  // namespace

BENCHMARK_MAIN();
