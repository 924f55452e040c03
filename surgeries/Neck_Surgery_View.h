// Level 3: the neck surgery. Two steel strips and two broken bone pieces come out
// of an injured neck and a new bone goes in. Eight tools come onto the left rail
// in three pages (1-3, 4-6, 7-8): a magnet that lifts the strips onto a tray, a
// blood-sample syringe with its counting pop-up, cotton that wipes the blood, a
// clamp opened and later closed by taps on its screw, forceps that carry the bone
// pieces to the tray, gel, a needle that stitches and a last tool laid over the
// stitches. The magnet, the syringe and the gel are locked on every visit and
// bought with coins.
#pragma once

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class Label;
class ProgressTimer;
class Sprite;
}  // namespace eng

class Neck_Surgery_View : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Neck_Surgery_View() = default;
  ~Neck_Surgery_View() override;
  bool init() override;

  // Tray stages: n = 1, 2, 3, 4, 5, 8, 9, 10 and 1, 2, 3, 4, 5, 6, 8, 9; any
  // other n does nothing.
  void ToolCome(int n);
  void ToolOut(int n);
  // One tick of the blood-sample counter (every 0.1 s while the sample runs).
  void CounterStart(float dt);
  // "taka_levena.mp3" once: the stitches' knocks.
  void Touchwood_Sound(float dt);

  // What a player or a test can see of the operation.
  int getStepNo() const { return stepNo; }
  int getSampleCount() const { return sampleCount; }
  int getStripsOnTray() const { return stripsOnTray; }
  int getBonesOnTray() const { return bonesOnTray; }

  // touchLock values of this scene beyond kFree, kInHand and kRunning.
  static constexpr int kStripsDone = 5;  // both strips on the tray, tool 2 lit
  static constexpr int kSampleRuns = 10;

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;
  // The magnet holds a strip and waits to be carried to the tray.
  bool waitsForAnyFinger() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);
  void buildSamplePopup(surgery::NodeBuilder& build);
  void buildWound(surgery::NodeBuilder& build);

  // ---- touch start ----
  void pick(int k);
  void startSample();
  void clampTap(bool opening, bool first);
  void takeIntoHand(eng::Node* held, int step);

  // ---- touch move ----
  void hitLastTool();
  void hitNeedle();
  void hitNewBone();
  void hitGel();
  void hitForcepsOnTray();
  void hitForcepsLift(eng::Sprite* piece);
  void hitClamp();
  void rubCotton();
  void hitMagnetLift(eng::Sprite* strip);
  void hitMagnetOnTray();

  // ---- touch end ----
  void toolReturn(int k);

  // ---- tray stages ----
  // Light(k) of the stages: the glow on thumb k, then the pulse and ThumbReady.
  void light(int k, float delay, std::function<void()> then = {});
  // A piece lifted in the neck is laid on the tray.
  void layOnTray(eng::Sprite* piece, eng::Vec2 spot, int& count);
  // The tray and its two pieces sink 500 units.
  void sendTrayDown(eng::Sprite* first, eng::Sprite* second);
  void levelEnd();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* patientBody = nullptr;
  eng::Sprite* bloodCut = nullptr;
  eng::Sprite* bloodStain = nullptr;
  eng::Sprite* steelStrip1 = nullptr;
  eng::Sprite* steelStrip2 = nullptr;
  eng::Sprite* tray = nullptr;
  eng::Sprite* trayBone = nullptr;
  eng::Layer* samplePopup = nullptr;
  eng::Sprite* sampleSyringe = nullptr;
  eng::ProgressTimer* sampleProgress = nullptr;
  eng::Label* sampleLabel = nullptr;
  eng::Sprite* openPart = nullptr;
  eng::Sprite* upBackBone = nullptr;
  eng::Sprite* upBrokenBone = nullptr;
  eng::Sprite* placedBone = nullptr;
  eng::Sprite* upUpBone = nullptr;
  eng::Sprite* backBrokenBone = nullptr;
  eng::Layer* clampGroup = nullptr;
  eng::Sprite* clampBody = nullptr;
  eng::Sprite* clampLeft = nullptr;
  eng::Sprite* clampRight = nullptr;
  eng::Sprite* clampButton = nullptr;
  eng::Sprite* gelSpot = nullptr;
  eng::ProgressTimer* stitchLine = nullptr;

  // ---- state ----
  int stepNo = 0;
  int stripsOnTray = 0;
  int bonesOnTray = 0;
  int sampleCount = 0;
};
