// Skeletal animations from a ".json" skeleton and a ".atlas" texture atlas.
// A skeleton knows its bones, slots and animations, plays named animations per
// track (looping, a time scale, several tracks applied in track order) and poses
// itself from them at every update: each bone's world matrix, each slot's
// attachment, colour and draw order. The pose is handed out as a list of
// textured triangles in the node's own space (its origin is the skeleton's
// origin), for a renderer to take through the node's transform. A missing or
// malformed file gives an empty skeleton and one log line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/node.h"

namespace eng {

struct SkeletonData;  // what a file describes and its pose's working state; owned by its node

enum class SkeletonBlend : uint8_t { Normal, Additive, Multiply, Screen };

// A slot as the game sees it. The colour is the slot's current colour: a slot
// colour timeline writes it when it applies, the game may change it (the heart
// hides parts through its alpha), and the change holds until a timeline writes
// that slot again.
struct SkeletonSlot {
  std::string name;
  std::string bone;
  std::string attachment;  // "" when the slot shows nothing
  // 0..1 per channel.
  float r = 1, g = 1, b = 1, a = 1;
  SkeletonBlend blend = SkeletonBlend::Normal;
};

// A bone's world matrix in the node's space (skeleton units times the load
// scale): the bone's point (u, v) lands at (a*u + b*v + x, c*u + d*v + y).
struct SkeletonBoneWorld {
  float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
};

// One slot's attachment as posed now, ready to draw. Vertices are in the node's
// space; uvs are 0..1 across the atlas page (v down from the page's top).
// Valid until the skeleton's next update or load.
struct SkeletonPiece {
  int slot = -1;                 // index into getSlots()
  const std::string* page = nullptr;    // atlas page picture, as the atlas names it
  int pageWidth = 0, pageHeight = 0;    // the page's size in pixels, from the atlas
  const std::string* region = nullptr;  // atlas region name
  int regionWidth = 0, regionHeight = 0;  // the region's original size in pixels
  SkeletonBlend blend = SkeletonBlend::Normal;
  float r = 1, g = 1, b = 1, a = 1;  // slot colour times attachment colour
  uint32_t firstVertex = 0, vertexCount = 0;      // into getVertices()/getUVs(), in pairs
  uint32_t firstIndex = 0, indexCount = 0;        // into getIndices(), three per triangle,
                                                  // each counted from firstVertex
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
  ~SkeletonAnimation() override;
  const std::string& getDescription() const override { return jsonFile_; }
  const std::string& getAtlasFile() const { return atlasFile_; }

  bool isLoaded() const { return loaded_; }
  // Starts animation `name` on `track` at its time 0; false (and nothing
  // changes) when the skeleton has no animation of that name.
  bool setAnimation(int track, const std::string& name, bool loop);
  const SkeletonTrack* getTrack(int track) const;
  void setTimeScale(float s) { timeScale_ = s; }
  float getTimeScale() const { return timeScale_; }
  float getSkeletonScale() const { return scale_; }
  // Slots in the data's order (the setup order); getDrawOrder() says in which
  // order they are drawn now.
  // A slot reached for change (the heart hides parts through alpha) makes the
  // pieces be built again on their next read, also within the same frame.
  std::vector<SkeletonSlot>& getSlots() {
    piecesDirty_ = true;
    return slots_;
  }
  const std::vector<SkeletonSlot>& getSlots() const { return slots_; }
  SkeletonSlot* findSlot(const std::string& name);
  const std::vector<std::string>& getAnimationNames() const { return animationNames_; }
  float getAnimationDuration(const std::string& name) const;

  // The pose. Computed at every update from the tracks; before the first
  // update it is the setup pose with the tracks at their time 0.
  const std::vector<std::string>& getBoneNames() const { return boneNames_; }
  const std::vector<SkeletonBoneWorld>& getBoneWorlds() const { return boneWorlds_; }
  const SkeletonBoneWorld* findBoneWorld(const std::string& name) const;
  // Indices into getSlots(), first drawn first.
  const std::vector<int>& getDrawOrder() const { return drawOrder_; }
  // The visible attachments in draw order (a slot with alpha 0, no attachment
  // or an attachment that draws nothing is left out). Poses first if needed.
  const std::vector<SkeletonPiece>& getPieces();
  const std::vector<float>& getVertices() const { return vertices_; }
  const std::vector<float>& getUVs() const { return uvs_; }
  const std::vector<uint16_t>& getIndices() const { return indices_; }

  void onEnter() override;
  void update(float dt) override;

 protected:
  SkeletonAnimation();

 private:
  void applyTracks();  // bones, draw order, slot attachments and colours from the tracks
  void pose();         // the pieces of the current pose

  std::string jsonFile_, atlasFile_;
  bool loaded_ = false;
  float scale_ = 1, timeScale_ = 1;
  std::unique_ptr<SkeletonData> data_;
  std::vector<SkeletonSlot> slots_;
  std::vector<std::string> animationNames_;
  std::vector<float> animationDurations_;
  std::vector<SkeletonTrack> tracks_;
  std::vector<std::string> boneNames_;
  std::vector<SkeletonBoneWorld> boneWorlds_;
  std::vector<int> drawOrder_;
  std::vector<SkeletonPiece> pieces_;
  std::vector<float> vertices_, uvs_;
  std::vector<uint16_t> indices_;
  bool piecesDirty_ = true;
};

}  // namespace eng
