// Level 11: the ribs surgery. A broken rib is numbed with an injection, cleaned
// with iodine, marked and cut; a clamp opens the wound with three taps, the
// spray takes the swelling down, the tweezers lift the broken piece out and the
// bone cutter grinds the break away; the tweezers set a new bone, two plates and
// four screws are dragged into place and the screwdriver drives the screws in
// two pairs; three taps close the wound, the clamp goes back to the tray, the
// needle sews 15 stitches and the bandage covers them. Eleven tools come onto
// the left rail in four pages (1-3, 4-6, 7-9, 10-11); the syringe and the
// screwdriver are locked on every visit and bought with coins.
//
// `stepNo` carries the operation; `touchLock` (0 free) gates every touch start.
// A thumb's opacity is shown, never tested: thumbs are picked by stepNo alone.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <string>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

class Ribs_Surgery : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Ribs_Surgery() = default;
  ~Ribs_Surgery() override;
  bool init() override;

  // Tray stages: ToolCome 1-7 and 9-13, ToolOut 1, 2, 3, 5, 6, 7; any other n
  // does nothing.
  void ToolCome(int n);
  void ToolOut(int n);
  // Hint arrows (n 1-5, 7-9) and hint hands (n 9, 12, 15).
  void ArrowHand(int n);
  void OneWayHand(int n);
  // The praise after the injection, and the level end's particle and cheer.
  void toolComplete(float dt);
  void viewComplete(float dt);

  // What a player or a test can see of the operation.
  int getStepNo() const { return stepNo; }
  int getScrewState() const { return screwState; }
  int getPlateCount() const { return plateCount; }
  int getScrewCount() const { return screwCount; }
  int getDriverPair() const { return driverPair; }

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;
  // The tweezers carrying a bone piece or the new bone are taken up again by
  // whichever finger moves next.
  bool waitsForAnyFinger() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);
  void buildRepair(surgery::NodeBuilder& build);
  void nameNodes();

  // ---- tray ----
  // Frees touches after `seconds`, unless a tool is in the hand now (its own
  // step frees them) or is taken meanwhile.
  void stageFree(float seconds);
  // Thumb n lit after `delay`: glow, pulse, opacity 255, then the hint - unless
  // its tool was taken into the hand meanwhile.
  void light(float delay, int n, std::function<void()> hint = {});
  // The standard hint from thumb n to a node.
  void hintTo(int n, const eng::Node* target);
  // Thumb n leaves the rail with its tool: hidden, its ThumbBlank shown in its
  // place, the pulse and the glow stopped.
  void blankOut(int n);
  // Thumb n is back on the rail after `seconds` and its ThumbBlank hides.
  void thumbBackAt(int n, float seconds);
  // Appriciation, "tool_complete.mp3" and a clean burst at `at` (layer units).
  void StepPraise(eng::Vec2 at);

  // ---- touch start ----
  // The standard pick of tool n with its in-hand sprites at the thumb.
  void pick(int n, int step, std::initializer_list<eng::Sprite*> tools, bool hideHand = true);
  bool onThumb(int n) const;
  bool startOnFillOrInject();
  bool startOnSwab();
  bool startOnClamp();
  bool pickPlate();
  bool pickScrew();

  // ---- touch move ----
  void fill();
  void toSite();
  void dip();
  void rub();
  void drawLine(int n, eng::Vec2 probe, eng::Vec2 from, eng::Vec2 to, bool cut);
  void clampOn();
  void spray();
  void grabWithTweezers(eng::Node* piece, int next, int arrow);
  void carryPiece(eng::Node* piece, eng::Node* target);
  void cutBone();
  void layPlate();
  void layScrew();
  void drive();
  void clampToTray();
  void sew();
  void bandage();

  // ---- touch end ----
  // ToolReturn: the tools fly home and hide, stepNo goes back, thumb n is lit
  // again with `hint` at 0.5 s (unless taken again), touches free at 0.6 s.
  void toolReturn(int backTo, int n, std::initializer_list<eng::Sprite*> tools,
                  std::function<void()> hint);

  // The probe at the touch point plus an offset that is not design-scaled.
  bool probeAtRaw(eng::Vec2 offset, const eng::Node* target);
  // One-shot lock release by a step's call-back, unless a newer lock was taken.
  std::function<bool()> lockStillMine();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* targetRing = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* injectionBottle = nullptr;
  eng::Sprite* filledSyringe = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* iodineBottleBack = nullptr;
  eng::Sprite* iodineBottleFront = nullptr;
  eng::Sprite* wetSwab = nullptr;
  eng::ParticleSystem* splashParticle = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::Sprite* targetMark = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* cutWound = nullptr;
  eng::Sprite* toolTray = nullptr;
  std::array<eng::Sprite*, 12> thumbBlank{};  // 1..11
  eng::Sprite* openWound = nullptr;
  eng::Sprite* stitchedWound = nullptr;
  eng::Sprite* healedRib = nullptr;
  eng::Sprite* brokenBone = nullptr;
  eng::Sprite* steelSet = nullptr;
  eng::Sprite* plateUp = nullptr;
  eng::Sprite* plateDown = nullptr;
  eng::Sprite* clampTool = nullptr;
  eng::Sprite* tweezerDown = nullptr;
  eng::Sprite* bonePiece = nullptr;
  eng::Sprite* newBoneTray = nullptr;
  eng::Sprite* tweezerUp = nullptr;
  eng::Sprite* swelling = nullptr;
  std::array<eng::Sprite*, 3> trayPlate{};  // 1..2
  eng::Sprite* sprayTool = nullptr;
  eng::Sprite* boneCutter = nullptr;
  std::array<eng::Sprite*, 5> screwSet{};   // 1..4
  std::array<eng::Sprite*, 5> trayScrew{};  // 1..4
  eng::Sprite* screwDriver = nullptr;
  std::array<eng::Sprite*, 16> stitch{};  // 1..15
  eng::ProgressTimer* stitchLine = nullptr;
  eng::Sprite* needleTool = nullptr;
  eng::Sprite* bandageTool = nullptr;
  eng::ParticleSystem* sprayParticle = nullptr;
  eng::ParticleSystem* creamParticle = nullptr;
  eng::ParticleSystem* cleanParticle = nullptr;
  eng::ParticleSystem* praiseParticle = nullptr;
  eng::ParticleSystem* endParticle = nullptr;

  // ---- state ----
  int stepNo = 0;
  int percentValue = 0;
  int trayRaised = 0;
  int plateNo = 0;
  int plateCount = 0;
  int screwState = 0;
  int screwNo = 0;
  int screwCount = 0;
  int driverPair = 0;
  // Per thumb: how often its tool was taken; a re-light scheduled before a later
  // pick of the same tool stands down.
  std::array<unsigned, 12> takenCount{};
};
