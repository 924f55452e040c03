// Level 8: the thigh surgery (a sprained thigh muscle). Seven tools come onto the
// right rail in three pages (1-3, 4-6, 7): a syringe filled at its bottle and
// injected, an iodine swab dipped and rubbed in, a marker and a scalpel that draw
// and cut the line, clamps set on the cut and opened by three taps, then a bone
// plate and twelve screws brought up on a dish, a screwdriver that turns the
// screws in four groups, three taps that close the clamps and one that puts them
// on the dish, and a needle that sews 33 stitches. The syringe and the
// screwdriver are locked on every visit and bought with coins.
//
// `stepNo` carries the operation; picks test it and the lock flag, never a
// thumb's opacity (the opacities are shown state only). `touchLock` is 0 or 1.
#pragma once

#include <array>
#include <functional>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

class Thigh_View : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Thigh_View() = default;
  ~Thigh_View() override;
  bool init() override;

  // Tray stages 1 to 10; any other n only plays the stage sound.
  void ToolCome(int n);
  // Takes stage 1, 2, 4 or 5 away.
  void ToolOut(int n);
  // The bouncing arrow at hint place 1, 2, 4, 5, 6 or 8.
  void ArrowHand(int n);
  // The praise after the injection, and the final burst.
  void toolComplete(float dt);
  void viewComplete(float dt);

  // What a player or a test can see of the operation.
  int getStepNo() const { return stepNo; }
  int getScrewCount() const { return screwCount; }
  int getDriverGroup() const { return driverGroup; }

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);

  // ---- touch start ----
  void pickThumb(int n, int nextStep);
  void pickPlate();
  bool pickScrew();
  void tapFilledSyringe();
  void tapInjection();
  void tapDippedSwab();
  void clampTap(int next, eng::Vec2 clamp2To, eng::Vec2 clamp1To, const char* wound,
                bool freeTouches);
  void clampsToDish();

  // ---- touch move ----
  void hitBottle();
  void hitInjectionSite();
  void hitIodineBottle();
  void rubIodine();
  void hitMarkerLine();
  void hitCut();
  void hitClamps();
  void hitPlate();
  void hitScrewHole(int k);
  void turnGroup(int group);
  void hitNeedle();

  // ---- touch end ----
  void releaseOffTarget();

  // ---- shared moves ----
  // The drag hint from `a` + da to `b` + db, positions read now.
  void dragHint(const eng::Node* a, eng::Vec2 da, const eng::Node* b, eng::Vec2 db);
  // "tool_complete.mp3", a spoken praise and a short "clean.plist" burst at `at`.
  void praiseStep(eng::Vec2 at);
  void praiseStep();
  // Thumb k back on the rail at `seconds`: shown, its blank hidden.
  void thumbBackAt(float seconds, int k);
  // The rows of a release that bring thumb k back lit, then `hintThen`.
  void thumbBackLit(int k, std::function<void()> hintThen);
  void syringeBottleDown();
  void iodineBottleDown();
  eng::Node* inHand(int n) const;

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  std::array<eng::Sprite*, 8> thumbBlank{};
  eng::Sprite* injectionMark = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* syringeBottleBack = nullptr;
  eng::Sprite* syringeOnThigh = nullptr;
  eng::Sprite* bottleLiquidLow = nullptr;
  eng::Sprite* bottleLiquid = nullptr;
  eng::Sprite* syringeBottleFront = nullptr;
  eng::Sprite* iodineStain = nullptr;
  eng::Sprite* iodineBottleBack = nullptr;
  eng::Sprite* applyScissor = nullptr;
  eng::ParticleSystem* splashParticle = nullptr;
  eng::Sprite* iodineBottleFront = nullptr;
  eng::ProgressTimer* markLine = nullptr;
  eng::Sprite* targetMark = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* openWound = nullptr;
  eng::Sprite* clamp2 = nullptr;
  eng::Sprite* clamp1 = nullptr;
  eng::Sprite* plateZone = nullptr;
  eng::Sprite* plate = nullptr;
  eng::Sprite* plateTray = nullptr;
  eng::Sprite* plateInHand = nullptr;
  std::array<eng::Sprite*, 13> screwHole{};
  std::array<eng::Sprite*, 13> screw{};
  std::array<eng::Sprite*, 13> screwThumb{};
  eng::Sprite* driver = nullptr;
  eng::Sprite* stitching = nullptr;
  std::array<eng::Sprite*, 34> stitch{};
  eng::Sprite* needle = nullptr;
  eng::ParticleSystem* stepParticle = nullptr;
  eng::ParticleSystem* praiseParticle = nullptr;
  eng::ParticleSystem* endParticle = nullptr;

  // ---- state ----
  int stepNo = 0;
  int screwCount = 0;
  int screwNo = 0;
  int driverGroup = 0;
};
