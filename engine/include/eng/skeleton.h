// Skeletal animations from a ".json" skeleton and a ".atlas" texture atlas.
// Headless the pose is not computed: a skeleton knows its bones, slots (in draw
// order) and animations (with durations), plays named animations per track with
// looping and a time scale, and keeps slot colours. A missing or malformed file
// gives an empty skeleton and one log line.
#pragma once

#include <string>
#include <vector>

#include "eng/node.h"

namespace eng {

struct SkeletonSlot {
  std::string name;
  std::string bone;
  std::string attachment;
  // 0..1 per channel.
  float r = 1, g = 1, b = 1, a = 1;
};

struct SkeletonTrack {
  std::string animation;  // "" when the track is empty
  bool loop = false;
  double time = 0;        // seconds into the animation
  float duration = 0;
  bool complete = false;
};

class SkeletonAnimation : public Node {
 public:
  static SkeletonAnimation* createWithJsonFile(const std::string& json, const std::string& atlas,
                                               float scale = 1.f);
  bool init(const std::string& json, const std::string& atlas, float scale);
  const std::string& getDescription() const override { return jsonFile_; }

  bool isLoaded() const { return loaded_; }
  // Starts animation `name` on `track`; false (and nothing changes) when the
  // skeleton has no animation of that name.
  bool setAnimation(int track, const std::string& name, bool loop);
  const SkeletonTrack* getTrack(int track) const;
  void setTimeScale(float s) { timeScale_ = s; }
  float getTimeScale() const { return timeScale_; }
  float getSkeletonScale() const { return scale_; }
  // Slots in draw order.
  std::vector<SkeletonSlot>& getSlots() { return slots_; }
  SkeletonSlot* findSlot(const std::string& name);
  const std::vector<std::string>& getAnimationNames() const { return animationNames_; }
  float getAnimationDuration(const std::string& name) const;
  void onEnter() override;
  void update(float dt) override;

 protected:
  SkeletonAnimation() = default;
 private:
  std::string jsonFile_, atlasFile_;
  bool loaded_ = false;
  float scale_ = 1, timeScale_ = 1;
  std::vector<SkeletonSlot> slots_;
  std::vector<std::string> animationNames_;
  std::vector<float> animationDurations_;
  std::vector<SkeletonTrack> tracks_;
};

}  // namespace eng
