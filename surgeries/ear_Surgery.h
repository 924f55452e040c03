// Level 17: the ear surgery. Twelve tools reach the right rail in four pages of
// three: an injection (bought) filled at its bottle and given at a ring, an iodine
// swab dipped and rubbed over the ear, a marker and a blade that draw and cut one
// line, a clamp set in the cut and opened with three taps, a drill through both
// sides of the bone, a camera that opens the close-up of the canal, a tweezer that
// carries three dirt pieces to a tray, a laser on two injuries, cream (bought) on
// the two burnt spots, glue on the bone, three taps closing the clamp before it is
// dragged to the tray, and a needle that sews the cut by itself.
//
// The scene keeps no touch lock: every tool has its own state, and a touch acts
// on a tool only while its state holds the value that the touch awaits.
#pragma once

#include <array>
#include <functional>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class Label;
class Layer;
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

class ear_Surgery : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  ear_Surgery() = default;
  ~ear_Surgery() override;
  bool init() override;

  // Page 1..4; any other value only plays the page sound.
  void ToolCome(int page);
  // Closes step 1..13 (13 is the level end); any other value only plays the sound.
  void ToolOut(int step);
  void handoneway(int n);
  void handoneway1(eng::Vec2 from, eng::Vec2 to);
  void handJump(eng::Vec2 at);
  void handHide();
  void ArrowShow(float n);
  void toolEndParticle(eng::Vec2 at);
  void blastParticle(eng::Vec2 at);
  void ViewEndParticle(float dt);
  void progressbar_go();

  // The tools' states by tool number (1..12); the clamp's removal has no thumb.
  static constexpr int kClampRemoval = 13;
  int state(int tool) const { return toolState.at(tool); }
  int getRubPercent() const { return rubPercent; }
  int getSubStep() const { return subStep; }
  // True for 1 s after a purchase of tool n: it cannot be taken yet.
  bool isBuying(int n) const { return n >= 1 && n <= 12 && buying[n]; }
  const surgery::LoopedSound& toolLoopSound() const { return loopSoundId; }

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;
  // A dirt piece left in the tweezer is carried on by the next finger that moves.
  bool waitsForAnyFinger() const override { return toolState[8] == 3; }

 private:
  void buildScene(surgery::NodeBuilder& build);
  void buildProgressPanel(surgery::NodeBuilder& build);

  // ---- touch start ----
  bool pickOrBuy(int n);
  void pick(int n);
  void buy(int n);
  bool tapOn(int tool, int awaited, const eng::Node* box) const;
  void fillSyringe();
  void takeSyringe();
  void takeSwab();
  void clampTap(bool opening);
  void cameraTap();
  void takeClamp();
  void sew();

  // ---- touch move ----
  bool probeOnRect(eng::Vec2 offset, eng::Rect rect);
  bool probeOn(eng::Vec2 offset, const eng::Node* target);
  void syringeInBottle();
  void injectAtRing();
  void dipSwab();
  void rubIodine();
  void drawMarker();
  void cutBlade();
  void setClamp();
  void drill();
  void setCamera();
  void tweezerMove();
  void laserMove();
  void creamMove();
  void glueBone();
  void clampOnTray();
  void needleOnWound();

  // ---- touch end ----
  void toolReturn(int n, int inFlight, int landed, std::function<void()> then = {});

  // ---- tray ----
  void pulseSlot(int slot);
  void glowAt(int slot);
  void flyBack(int n, std::function<void()> then = {});
  void pageOut(int page, std::function<void()> then);

  // ---- nodes (the scene's own names) ----
  std::array<eng::Sprite*, 3> slotPlate{};
  eng::Layer* closeUpView = nullptr;
  std::array<eng::Sprite*, 3> dirtPiece{};
  std::array<eng::Sprite*, 2> laserInjury{};
  std::array<eng::Sprite*, 2> creamInjury{};
  std::array<eng::Sprite*, 2> creamLayer{};
  std::array<eng::Sprite*, 10> targetRing{};
  eng::Sprite* medicineBottle = nullptr;
  eng::Sprite* bottleCap = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* bowlBack = nullptr;
  eng::Sprite* bowlFront = nullptr;
  eng::ParticleSystem* splash = nullptr;
  eng::Sprite* guideLine = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* cutOutside = nullptr;
  eng::Sprite* innerBone = nullptr;
  eng::Sprite* boneBack = nullptr;
  eng::Sprite* boneFront = nullptr;
  std::array<eng::Sprite*, 3> clampPart{};
  eng::Sprite* cameraView = nullptr;
  eng::Sprite* partsTray = nullptr;
  eng::ParticleSystem* burn = nullptr;
  std::array<eng::Sprite*, 12> stitch{};
  eng::Sprite* hintHand = nullptr;
  eng::Sprite* hintArrow = nullptr;
  eng::Sprite* progressBack = nullptr;
  eng::ProgressTimer* progressRing = nullptr;
  eng::Label* progressLabel = nullptr;

  // ---- state ----
  std::array<int, 14> toolState{};
  int rubPercent = 0;
  int pieceNo = 0;
  int subStep = 0;
  // The rub's percentage as the panel's timer holds it.
  float rubValue = 0;
  // Draws the praise of each finished step.
  unsigned praiseSeed = 1;
  // The blade's, the drill's or the laser's loop; the needle's knocks.
  surgery::LoopedSound loopSoundId;
  surgery::LoopedSound sewLoop;
  // Per locked tool: a purchase runs (1 s).
  std::array<bool, 13> buying{};
};
