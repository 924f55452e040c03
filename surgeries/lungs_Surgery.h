// Level 9: the lungs surgery. Ten tools reach the left rail in six tray stages:
// an injection filled from a bottle and given at a ring, an iodine swab dipped and
// rubbed over the chest, a marker and a scalpel that draw and cut one line, a
// retractor clamp brought on its own tray, set in the cut and opened with three
// taps, a laser that burns five pus spots, a bovie that seals the five blood
// spots, cream dabbed and a UV light shone on the five spots one by one, three
// taps closing the clamp, the clamp lifted back to its tray and a needle that
// stitches. The injection, the bovie and the cream are locked and bought.
//
// The scene keeps no touch lock: every tool has its own state, and a touch acts
// on a tool only while its state holds the value that the touch awaits.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class Label;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

class lungs_Surgery : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  lungs_Surgery() = default;
  ~lungs_Surgery() override;
  bool init() override;

  // Tray stage 1..6; any other value only plays the stage sound.
  void ToolCome(int stage);
  // Closes step 1..12 (12 is the level end); any other value only plays the sound.
  void ToolOut(int n);
  void handoneway(int n);
  void handoneway1(eng::Vec2 from, eng::Vec2 to);
  void handJump(eng::Vec2 at);
  void ArrowShow(float t);
  void handHide();
  void toolEndParticle(eng::Vec2 at);
  void blastParticle(eng::Vec2 at);
  void ViewEndParticle(float dt);
  void progressbar_go();

  // The tools' states, as a player's touches find them (the scene's own names).
  enum Tool {
    Injection, Iodine, Marker, Scalpel, ClampIcon, Clamp, ClampOpen, Laser, Bovie, Cream,
    UvLight, ClampClose, ClampRemove, Needle, kToolStates
  };
  int state(Tool t) const { return toolState[t]; }
  int getPercent() const { return percent; }
  int getStepCount() const { return stepCount; }
  // True for 1 s after a purchase of tool n (1, 7 or 8): it cannot be taken yet.
  bool isBuying(int n) const;
  const surgery::LoopedSound& toolLoopSound() const { return loopSoundId; }

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);
  void buildProgressPanel(surgery::NodeBuilder& build);

  // ---- touch start ----
  bool pickOrBuy(int n, Tool t);
  void pick(int n, Tool t);
  void buy(int n);
  bool takeTap(Tool t, int awaited, eng::Node* box);
  void fillSyringe();
  void takeSyringe();
  void takeSwab();
  void clampTap(bool opening);
  void liftClamp();
  void stitch();

  // ---- touch move ----
  bool probeOn(eng::Vec2 offset, eng::Node* target);
  bool probeOnRect(eng::Vec2 offset, eng::Rect rect);
  void injectIntoBottle();
  void injectIntoSite();
  void dipSwab();
  void rubIodine();
  void drawMarker();
  void cutScalpel();
  void placeClamp();
  void burnSpot(bool laser);
  void dabCream();
  void lightSpot();
  void clampOnTray();
  void needleOnWound();
  void followWithClamp();

  // ---- touch end ----
  void returnToSlot(Tool t, int inFlight, int after, eng::Sprite* tool, int slot, int icon,
                    std::function<void()> landed = {});

  // ---- tray ----
  void slotsAndGlowIn(int first, int last);
  void pulseSlot(int slot);
  void glowAt(int slot);
  void leaveTray(std::initializer_list<int> icons, int lastIcon, float delay,
                 std::function<void()> then);

  // ---- nodes (the scene's own names) ----
  std::array<eng::Sprite*, 3> thumbSlots{};
  eng::Sprite* background = nullptr;
  eng::Sprite* bottleBack = nullptr;
  eng::Sprite* bottleLiquid = nullptr;
  eng::Sprite* bottleFront = nullptr;
  eng::Sprite* iodineBottleBack = nullptr;
  eng::Sprite* iodineBottleFront = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::ParticleSystem* splashEffect = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::ProgressTimer* markLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* woundOpening = nullptr;
  std::array<eng::Sprite*, 4> clampParts{};
  eng::Sprite* tray = nullptr;
  eng::Sprite* trayClampIcon = nullptr;
  std::array<eng::Sprite*, 5> pusSpots{};
  std::array<eng::Sprite*, 5> bloodSpots{};
  std::array<eng::Sprite*, 5> boilSpots{};
  std::array<eng::Sprite*, 5> creamDabs{};
  std::array<eng::Sprite*, 5> indicators{};
  eng::ParticleSystem* laserBurn = nullptr;
  eng::ParticleSystem* bovieSmoke = nullptr;
  std::array<eng::Sprite*, 12> stitches{};
  eng::Sprite* hintHand = nullptr;
  eng::Sprite* hintArrow = nullptr;
  eng::Sprite* progressBack = nullptr;
  eng::ProgressTimer* progressRing = nullptr;
  eng::Label* progressLabel = nullptr;
  std::array<eng::ParticleSystem*, 4> praiseParticles{};
  eng::ParticleSystem* blastEffect = nullptr;
  eng::ParticleSystem* endParticle = nullptr;

  // ---- state ----
  std::array<int, kToolStates> toolState{};
  int percent = 0;
  // The rub's progress, kept in double precision: the ring only shows it.
  double rubProgress = 0;
  int stepCount = 0;
  // Draws the praise of each finished sub-step.
  unsigned praiseSeed = 1;
  // The scalpel's, the laser's or the bovie's loop; the stitches' knocks.
  surgery::LoopedSound loopSoundId;
  surgery::LoopedSound stitchLoop;
  // Per locked tool: a purchase runs (1 s).
  std::array<bool, 11> buying{};
};
