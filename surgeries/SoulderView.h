// Level 12: the shoulder surgery, a cracked bone in an injured shoulder. Nine tools
// come onto the right rail in three pages (1-3, 4-6, 7-9): a syringe filled at a
// bottle and injected, a cotton swab dipped in the antiseptic and rubbed over the
// skin, a marker and a scalpel drawn along the cut, clamps opened by three taps,
// a tweezer that lifts the cracked bone onto a tray and sets the new one, a tray
// of two plates and four screws with the screwdriver that drives them, a needle
// that sews the cut by itself and a closing tool laid on it. The syringe and the
// closing tool (750 each) are locked on every visit and bought with coins.
#pragma once

#include <array>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class ProgressTimer;
class Sprite;
}  // namespace eng

class SoulderView : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  SoulderView() = default;
  ~SoulderView() override;
  bool init() override;

  // Tray stages 1-9 and pages 1-3; any other n does nothing.
  void ToolCome(int n);
  void ToolOut(int n);
  // The tap arrows 1, 2, 4, 5, 7, 8, 9, 10 and the rings 1-3 of the hint layer.
  void ArrowHand(int n);
  void RoundIndi(int n);

  // What a player or a test can see of the operation.
  int getStepNo() const { return stepNo; }
  int getPlacedCount() const { return placedCount; }

  static constexpr int kStepIdle = 50;

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;
  // A gripped bone or the screwdriver left at a hole goes on with whichever
  // finger moves next.
  bool waitsForAnyFinger() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);
  void nameNodes();

  // ---- touch start ----
  bool thumbLoop();
  void pick(int n);
  void bringTray();
  void tapTests();
  void tapSyringe();
  void tapSwab();
  void openingTap();
  void newBoneUp();
  void takePlate(int j);
  void takeScrew(int k);
  void takeScrewdriver();
  void closingTap();

  // ---- touch move ----
  void fill();
  void dip();
  void inject();
  void rub();
  void drawCut(int n);
  void setClamps();
  void followTweezer(eng::Sprite* carried);
  void gripCrackBone();
  void crackBoneOnTray();
  void gripNewBone();
  void setNewBone();
  void layPlate();
  void setScrew();
  void driveScrew();
  void sew();
  void closeCut();

  // ---- touch end ----
  void toolReturn();
  void rollBackSyringe();
  void rollBackSwab();
  void rollBackNewBone();
  void rollBackPlate();
  void rollBackScrew();
  void rollBackScrewdriver();

  // ---- shared moves ----
  // The hint hand from thumb n plus `offset` to `to`, repeated until hidden.
  void hintHand(int n, eng::Vec2 offset, eng::Vec2 to);
  void hintHandOf(int n);
  // At 0.5 s the glow and the pulse come back on thumb n with its own picture.
  void relight(int n);
  void cleanBurst(eng::Vec2 at);
  void okBurst(eng::Vec2 at);
  void levelEnd();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* iodineBowlBack = nullptr;
  eng::Sprite* iodineBowlFront = nullptr;
  eng::Sprite* woundOpen4 = nullptr;
  eng::Sprite* woundOpen5 = nullptr;
  eng::Sprite* crackBone = nullptr;
  eng::Sprite* newBone = nullptr;
  eng::Sprite* tweezerBack = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* injectionBottle = nullptr;
  eng::Sprite* injectionSite = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* clamp1 = nullptr;
  eng::Sprite* clamp2 = nullptr;
  eng::Sprite* clamp3 = nullptr;
  eng::Sprite* tray = nullptr;
  std::array<eng::Sprite*, 3> trayPlate{};  // 1..2
  std::array<eng::Sprite*, 5> trayScrew{};  // 1..4
  std::array<eng::Sprite*, 3> plate{};
  std::array<eng::Sprite*, 5> dragScrew{};
  std::array<eng::Sprite*, 5> holeMark{};
  std::array<eng::Sprite*, 5> fixedScrew{};
  std::array<eng::Sprite*, 21> stitch{};  // 1..20

  // ---- state ----
  int stepNo = kStepIdle;
  int placedCount = 0;
  int pickedPlate = 0;
  int pickedScrew = 0;
  bool levelEnded = false;
};
