// The skeleton node: loads a Spine-style ".json" skeleton with its ".atlas"
// (skeleton_data.cpp, skeleton_atlas.cpp), plays animations on tracks and
// poses itself at every update (skeleton_pose.cpp). The game hides and shows
// parts of a skeleton through slot colours and logs the slots in order. A bad
// or missing file yields an empty skeleton and one log line, never a crash.
#include "eng/skeleton.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "asset_lookup.h"
#include "autorelease.h"
#include "eng/action.h"
#include "eng/log.h"
#include "skeleton_data.h"

namespace eng {
namespace {
constexpr const char* kTag = "skeleton";
}  // namespace

SkeletonAnimation::SkeletonAnimation() = default;
SkeletonAnimation::~SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& json,
                                                         const std::string& atlas, float scale) {
  return detail::initOrRelease(new (std::nothrow) SkeletonAnimation(), json, atlas, scale);
}

// Returns false only when Node::init does; a file that cannot be read still ends in true with
// loaded_ left false. Clearing each member first means a second call cannot mix the old skeleton
// with the new one.
bool SkeletonAnimation::init(const std::string& json, const std::string& atlas, float scale) {
  if (!Node::init()) return false;
  jsonFile_ = json;
  atlasFile_ = atlas;
  scale_ = scale;
  loaded_ = false;
  data_.reset();
  slots_.clear();
  animationNames_.clear();
  animationDurations_.clear();
  tracks_.clear();
  boneNames_.clear();
  boneWorlds_.clear();
  drawOrder_.clear();
  pieces_.clear();
  vertices_.clear();
  uvs_.clear();
  indices_.clear();
  piecesDirty_ = true;

  std::string why, text;
  // Both files are read into locals and moved into the node only once nothing has failed, so a
  // file refused halfway leaves no half-filled skeleton behind.
  auto data = std::make_unique<SkeletonData>();
  SkeletonFile file;
  std::string atlasPath = findAssetFile(atlas);
  std::string jsonPath = findAssetFile(json);
  std::string unread;
  // The atlas comes first because readSkeleton looks up each drawn attachment's region in
  // data->atlas. An empty `why` is the only sign of success here, so each reader must set it when
  // it refuses a file.
  if (atlasPath.empty()) why = "atlas " + atlas + " not found";
  else if (!readAssetFile(atlasPath, kLargestSkeletonFile, text, unread)) why = "atlas " + atlas + ": " + unread;
  else if (readAtlas(text, data->atlas, why)) {
    if (jsonPath.empty()) why = "not found";
    else if (!readAssetFile(jsonPath, kLargestSkeletonFile, text, unread)) why = unread;
    else readSkeleton(text, scale, *data, file, why);
  }
  if (!why.empty()) {
    logLine(LogLevel::Warn, kTag, "skeleton " + json + ": " + why);
    return true;  // an empty skeleton the game can still place and move
  }
  if (!file.leftOut.empty()) logLine(LogLevel::Info, kTag, "skeleton " + json + ": left out: " + file.leftOut);
  data_ = std::move(data);
  slots_ = std::move(file.slots);
  boneNames_ = std::move(file.boneNames);
  animationNames_ = std::move(file.animationNames);
  animationDurations_ = std::move(file.durations);
  pieces_.reserve(slots_.size());
  vertices_.reserve(data_->mostVertices * 2);
  uvs_.reserve(data_->mostVertices * 2);
  indices_.reserve(data_->mostIndices);
  loaded_ = true;
  // With no tracks yet this poses the skeleton once, so it can be drawn and asked for bones before
  // the first update.
  applyTracks();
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
  // Starting track 3 first also creates tracks 0 to 2 with an empty animation name, which update
  // skips. Growing the list may move the tracks, so a pointer from an earlier getTrack must not be
  // kept across this call.
  if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1);
  SkeletonTrack& t = tracks_[size_t(track)];
  t.animation = name;
  t.loop = loop;
  t.time = 0;
  t.duration = animationDurations_[size_t(it - animationNames_.begin())];
  t.complete = false;
  applyTracks();
  return true;
}

const SkeletonTrack* SkeletonAnimation::getTrack(int track) const {
  if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
  return &tracks_[size_t(track)];
}

// The caller may write through the returned pointer, so the pieces are marked stale in advance. A
// change made through a kept pointer after getPieces has rebuilt them shows only after the next
// update or findSlot call.
SkeletonSlot* SkeletonAnimation::findSlot(const std::string& name) {
  for (auto& s : slots_)
    if (s.name == name) {
      piecesDirty_ = true;
      return &s;
    }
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

// Rebuilds only when something changed since the last call. The returned list is the node's own
// and is refilled by a later rebuild.
const std::vector<SkeletonPiece>& SkeletonAnimation::getPieces() {
  if (piecesDirty_) pose();
  return pieces_;
}

void SkeletonAnimation::applyTracks() {
  if (!data_) return;
  if (poseSkeleton(*data_, tracks_, animationNames_, slots_, boneWorlds_, drawOrder_))
    logLine(LogLevel::Warn, kTag, "skeleton " + jsonFile_ + ": a pose left the range of numbers; those bones collapse");
  piecesDirty_ = true;
}

void SkeletonAnimation::pose() {
  piecesDirty_ = false;
  if (data_) buildPieces(*data_, slots_, boneWorlds_, drawOrder_, pieces_, vertices_, uvs_, indices_);
}

void SkeletonAnimation::onEnter() {
  Node::onEnter();
  scheduleUpdate();
}

void SkeletonAnimation::update(float dt) {
  const double step = double(dt) * double(timeScale_);
  for (auto& t : tracks_) {
    if (t.animation.empty()) continue;
    double d = t.duration;
    // An animation with no length, such as one with its only key at time 0, is complete at the
    // first update and stays at time 0.
    if (d <= 0) {
      t.time = 0;
      t.complete = true;
      continue;
    }
    t.time += step;
    // The tolerance counts a time a rounding error short of the end as the end. With a duration of
    // 2, a looping track at 5 goes to 1 and a single run stops at 2. For a loop, `complete` stays
    // set after the first pass until setAnimation clears it.
    if (t.time >= d - kTimeEpsilon) {
      t.complete = true;
      t.time = t.loop ? std::fmod(t.time, d) : d;
      // The remainder of a time just short of the end is still just short of it, so it is taken as
      // the start of the next pass.
      if (t.loop && t.time >= d - kTimeEpsilon) t.time = 0;
    }
  }
  applyTracks();
}

}  // namespace eng
