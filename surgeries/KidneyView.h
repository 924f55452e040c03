// Level 18, the last surgery: an infected kidney is reached through the skin,
// treated and closed again with nine tools that come onto the right rail in
// three pages (1-3, 4-6, 7-9): the syringe (locked, 320 coins) is filled at the
// bottle and injected, the cotton is dipped in iodine and rubbed over the skin,
// the marker draws the incision and the blade cuts it, the clamp is set and
// three taps open the wound; the laser burns three injuries, the cream tube
// covers them, the forceps lift out three stones; the needle sews the kidney,
// three taps close the wound, and the needle, taken again, sews the skin.
// One step counter, `stepNo`, carries the whole operation.
#pragma once

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class ProgressTimer;
class Sprite;
}  // namespace eng

class KidneyView : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (the
  // scene alone when the layer cannot be made).
  static eng::Scene* createScene();
  static KidneyView* create();

  KidneyView() = default;
  ~KidneyView() override;
  bool init() override;

  // Tray stage n (1 to 9): 1, 4 and 7 bring a page and light its first thumb,
  // the others light thumb n. Any other n does nothing.
  void ToolCome(int n);
  // Page n (1 to 3) leaves the rail; the third ends the level.
  void ToolOut(int n);
  // Arrow 1 of the hint layer at point n (1, 2, 4 or 5).
  void ArrowHand(int n);
  // Rings on the injection site (1) or on the laser injuries (2), stones (3) or
  // cream spots (4) still untreated.
  void RoundIndi(int n);

  // `stepNo` before the syringe is filled.
  static constexpr int StepIdle = 50;

  // What a player or a test can see of the operation.
  int getStepNo() const { return stepNo; }
  int getHitCount() const { return hitCount; }

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;
  // The laser and the forceps stay out of the tray through the pause after a
  // hit; a finger lifted then leaves them waiting for the next finger to move.
  bool waitsForAnyFinger() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);

  // ---- touch start ----
  void pick(int k);
  bool tapStep();
  void openingTap();
  void closingTap();

  // ---- touch move ----
  void carry(int k);
  void fillSyringe();
  void inject();
  void dipCotton();
  void rubIodine();
  void drawMarker();
  void cutBlade();
  void placeClamp();
  void burnInjury(int i);
  void creamSpot(int i);
  void liftStone(int i);
  void sewKidney();
  void sewSkin();

  // ---- touch end ----
  // The ToolReturn of tool k: home in 0.5 s, the glow back at `glowAt`.
  void returnToThumb(int k, float glowAt);
  // The bottle and the bowl sink below the screen again.
  void bottleDown();
  void bowlDown();
  // A one-shot particle effect on the layer (skipped when it cannot be made).
  void burst(const char* file, eng::Vec2 at, float seconds, int z);

  // ---- nodes (the scene's own names) ----
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* bowlBack = nullptr;
  eng::Sprite* bowlFront = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* wound = nullptr;
  eng::Sprite* creamInjury[4] = {};
  eng::Sprite* creamSpotOf[4] = {};
  eng::Sprite* laserInjury[4] = {};
  eng::Sprite* stone[4] = {};
  eng::Sprite* kidneyCut = nullptr;
  eng::Sprite* bottle = nullptr;
  eng::Sprite* injectingSyringe = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* bladeLine = nullptr;
  eng::Sprite* kidneyStitch[10] = {};
  eng::Sprite* skinStitch[17] = {};
  eng::Sprite* clampPart[4] = {};

  // ---- state ----
  int stepNo = 0;
  int hitCount = 0;
};
