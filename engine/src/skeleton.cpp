// Skeletal animations from a Spine-style ".json" skeleton and its ".atlas". No
// pose is computed headless: what the game observes is the slot list (it hides
// and shows parts of a skeleton through slot colours, and logs the slots in
// order), which animation plays on which track, and how far it has got. A bad or
// missing file yields an empty skeleton and one log line, never a crash.
#include "eng/skeleton.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "asset_lookup.h"
#include "eng/action.h"
#include "eng/log.h"
#include "json_object.h"
#include "autorelease.h"

namespace eng {
namespace {

using nlohmann::json;
constexpr const char* kTag = "skeleton";

// "RRGGBBAA" (or "RRGGBB", opaque) -> 0..1 channels.
bool parseColor(const std::string& hex, SkeletonSlot& slot) {
  if (hex.size() != 8 && hex.size() != 6) return false;
  float ch[4] = {1, 1, 1, 1};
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
  slot.r = ch[0];
  slot.g = ch[1];
  slot.b = ch[2];
  slot.a = ch[3];
  return true;
}

// Spine's animations nest a few levels (animation, timelines, a bone's
// timelines, keys, a curve); far deeper is a hostile file.
constexpr size_t kMaxAnimationDepth = 32;

// An animation lasts until its last key: the largest "time" in any timeline.
// Walked with a stack of its own, never by recursion. False when the animation
// is nested deeper than the format goes.
bool lastKeyTime(const json& animation, double& last) {
  last = 0;
  std::vector<std::pair<const json*, size_t>> pending{{&animation, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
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

// A texture atlas: a page line (the image) after a blank line or at the top, then
// its settings ("size: ...") and regions. Only its shape is checked headless.
bool checkAtlas(const std::string& text, std::string& why) {
  std::istringstream in(text);
  std::string line;
  bool expectPage = true;
  int pages = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) {
      expectPage = true;
      continue;
    }
    if (expectPage) {
      if (line.find(':') != std::string::npos || line[0] == ' ' || line[0] == '\t') {
        why = "atlas has a setting where a page name belongs";
        return false;
      }
      ++pages;
      expectPage = false;
    }
  }
  if (pages == 0) {
    why = "atlas has no page";
    return false;
  }
  return true;
}

struct Parsed {
  std::vector<SkeletonSlot> slots;
  std::vector<std::string> names;
  std::vector<float> durations;
};

bool parseSkeleton(const std::string& text, Parsed& out, std::string& why) {
  json doc;
  if (!detail::parseJsonObject(text, doc, why)) return false;
  auto bones = doc.find("bones");
  if (bones == doc.end() || !bones->is_array() || bones->empty()) {
    why = "no bones";
    return false;
  }
  std::vector<std::string> boneNames;
  for (const auto& b : *bones) {
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string()) {
      why = "a bone without a name";
      return false;
    }
    boneNames.push_back(b["name"].get<std::string>());
  }
  if (auto slots = doc.find("slots"); slots != doc.end()) {
    if (!slots->is_array()) {
      why = "slots is not a list";
      return false;
    }
    for (const auto& s : *slots) {
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() ||
          !s.contains("bone") || !s["bone"].is_string()) {
        why = "a slot without a name or bone";
        return false;
      }
      SkeletonSlot slot;
      slot.name = s["name"].get<std::string>();
      slot.bone = s["bone"].get<std::string>();
      if (std::find(boneNames.begin(), boneNames.end(), slot.bone) == boneNames.end()) {
        why = "slot \"" + slot.name + "\" names an unknown bone \"" + slot.bone + "\"";
        return false;
      }
      if (auto a = s.find("attachment"); a != s.end() && a->is_string())
        slot.attachment = a->get<std::string>();
      if (auto c = s.find("color"); c != s.end()) {
        if (!c->is_string() || !parseColor(c->get<std::string>(), slot)) {
          why = "slot \"" + slot.name + "\" has a bad colour";
          return false;
        }
      }
      out.slots.push_back(std::move(slot));
    }
  }
  if (auto anims = doc.find("animations"); anims != doc.end()) {
    if (!anims->is_object()) {
      why = "animations is not a table";
      return false;
    }
    for (auto it = anims->begin(); it != anims->end(); ++it) {
      if (!it.value().is_object()) {
        why = "animation \"" + it.key() + "\" is not a table";
        return false;
      }
      double last = 0;
      if (!lastKeyTime(it.value(), last)) {
        why = "animation \"" + it.key() + "\" is nested too deeply";
        return false;
      }
      if (last > std::numeric_limits<float>::max()) {
        why = "animation \"" + it.key() + "\" has a key time out of range";
        return false;
      }
      out.names.push_back(it.key());
      out.durations.push_back(static_cast<float>(last));
    }
  }
  return true;
}

}  // namespace

struct SkeletonData {};

SkeletonAnimation::SkeletonAnimation() = default;
SkeletonAnimation::~SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& json,
                                                         const std::string& atlas, float scale) {
  return detail::initOrRelease(new (std::nothrow) SkeletonAnimation(), json, atlas, scale);
}

bool SkeletonAnimation::init(const std::string& json, const std::string& atlas, float scale) {
  if (!Node::init()) return false;
  jsonFile_ = json;
  atlasFile_ = atlas;
  scale_ = scale;
  loaded_ = false;
  slots_.clear();
  animationNames_.clear();
  animationDurations_.clear();
  tracks_.clear();

  std::string why, text;
  Parsed parsed;
  std::string atlasPath = findAssetFile(atlas);
  std::string jsonPath = findAssetFile(json);
  std::string unread;
  if (atlasPath.empty()) why = "atlas " + atlas + " not found";
  else if (!readAssetFile(atlasPath, kLargestSkeletonFile, text, unread)) why = "atlas " + atlas + ": " + unread;
  else if (checkAtlas(text, why)) {
    if (jsonPath.empty()) why = "not found";
    else if (!readAssetFile(jsonPath, kLargestSkeletonFile, text, unread)) why = unread;
    else parseSkeleton(text, parsed, why);
  }
  if (!why.empty()) {
    logLine(LogLevel::Warn, kTag, "skeleton " + json + ": " + why);
    return true;  // an empty skeleton the game can still place and move
  }
  slots_ = std::move(parsed.slots);
  animationNames_ = std::move(parsed.names);
  animationDurations_ = std::move(parsed.durations);
  loaded_ = true;
  return true;
}

bool SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
  auto it = std::find(animationNames_.begin(), animationNames_.end(), name);
  if (track < 0 || it == animationNames_.end()) {
    logLine(LogLevel::Warn, kTag,
            "skeleton " + jsonFile_ + ": no animation \"" + name + "\" for track " +
                std::to_string(track));
    return false;
  }
  if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1);
  SkeletonTrack& t = tracks_[size_t(track)];
  t.animation = name;
  t.loop = loop;
  t.time = 0;
  t.duration = animationDurations_[size_t(it - animationNames_.begin())];
  t.complete = false;
  return true;
}

const SkeletonTrack* SkeletonAnimation::getTrack(int track) const {
  if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
  return &tracks_[size_t(track)];
}

SkeletonSlot* SkeletonAnimation::findSlot(const std::string& name) {
  for (auto& s : slots_)
    if (s.name == name) return &s;
  return nullptr;
}

float SkeletonAnimation::getAnimationDuration(const std::string& name) const {
  for (size_t i = 0; i < animationNames_.size(); ++i)
    if (animationNames_[i] == name) return animationDurations_[i];
  return 0.f;
}

const SkeletonBoneWorld* SkeletonAnimation::findBoneWorld(const std::string& name) const {
  for (size_t i = 0; i < boneNames_.size() && i < boneWorlds_.size(); ++i)
    if (boneNames_[i] == name) return &boneWorlds_[i];
  return nullptr;
}

const std::vector<SkeletonPiece>& SkeletonAnimation::getPieces() {
  if (piecesDirty_) pose();
  return pieces_;
}

void SkeletonAnimation::pose() { piecesDirty_ = false; }

void SkeletonAnimation::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void SkeletonAnimation::update(float dt) {
  const double step = double(dt) * double(timeScale_);
  for (auto& t : tracks_) {
    if (t.animation.empty()) continue;
    double d = t.duration;
    if (d <= 0) {
      t.time = 0;
      t.complete = true;
      continue;
    }
    t.time += step;
    if (t.time >= d - kTimeEpsilon) {
      t.complete = true;
      t.time = t.loop ? std::fmod(t.time, d) : d;
      if (t.loop && t.time >= d - kTimeEpsilon) t.time = 0;
    }
  }
}

}  // namespace eng
