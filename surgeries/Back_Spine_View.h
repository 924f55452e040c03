// Level 14: the back spine surgery. The cracked lumbar spine is numbed with a
// bought syringe, the back cleaned with antiseptic, marked and cut, the wound
// opened with a clamp and two taps on its knob, eight holes drilled, eight
// anchors set from a tray, two wires and eight screws laid (the wire tray is a
// bought tool), the screws driven (upper four first), the wound closed with two
// more taps, sewn with eleven stitches and finished with the bought closing tool.
// Ten tools come onto the left rail in pages of three (1-3, 4-6, 7-9) and a last
// one (10).
#pragma once

#include <array>
#include <string>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

class Back_Spine_View : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Back_Spine_View() = default;
  ~Back_Spine_View() override;
  bool init() override;

  // Tray stages: ToolCome 1-11 and 13, ToolOut 1, 2, 4 and 5 (5 ends the level);
  // any other n does nothing.
  void ToolCome(int n);
  void ToolOut(int n);
  // The bouncing hint arrow at one of the scene's fixed places (n 1, 2, 4, 7-10).
  void ArrowHand(int n);
  // The ring over the injection target (n 1).
  void RoundIndi(int n);

  // The operation's step before the injection.
  static constexpr int StepIdle = 50;

  // What a player or a test can see of the operation.
  int getStepNo() const { return stepNo; }
  int getPlaceCount() const { return placeCount; }
  int getPercentValue() const { return percentValue; }

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;
  // A drill or driver left in the scene while it works on a hole is moved on by
  // whichever finger comes next.
  bool waitsForAnyFinger() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);
  void nameNodes();
  // A particle effect on the layer for `seconds`, with its sound; skipped when it
  // cannot be made.
  void burst(const std::string& plist, eng::Vec2 pos, const char* sound);
  void hintHand(eng::Vec2 from, eng::Vec2 to);
  // Rings (index h) on the holes `wanted` says yes to.
  template <class Pred>
  void ringHoles(Pred wanted);

  // ---- touch start ----
  void pick(int n);
  void bringWireTray();
  void takeSyringe();
  void takeSwab();
  void openTap(bool first);
  void closeTap(bool first);
  bool pickAnchor();
  bool pickWire();
  bool pickScrew();

  // ---- touch move ----
  void fill();
  void inject();
  void dip();
  void rub();
  void finishRub();
  void drawLine(int n, eng::ProgressTimer* line, eng::Vec2 start, eng::Vec2 end, int code,
                int nextStage);
  void clampOn();
  void drillHole(int h);
  void setAnchor(int h);
  void placeWire(int w);
  void setScrew(int a);
  void drive(int s);
  void sew();
  void layClosingTool();

  // ---- touch end ----
  void toolReturn(int n);
  void rollBack(int n);

  void levelEnd();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* iodineBowlBack = nullptr;
  eng::Sprite* iodineBowlFront = nullptr;
  eng::Sprite* woundOpen = nullptr;
  std::array<eng::Sprite*, 5> spineBone{};  // 1..4
  eng::Sprite* redDot = nullptr;
  std::array<eng::Sprite*, 9> holeMark{};  // 1..8
  eng::Sprite* injectionBottle = nullptr;
  eng::Sprite* injectionSite = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* clamp1 = nullptr;
  eng::Sprite* clampLeft = nullptr;
  eng::Sprite* clampRight = nullptr;
  eng::Sprite* clampButton = nullptr;
  eng::Sprite* anchorTray = nullptr;
  std::array<eng::Sprite*, 9> trayAnchor{};  // 1..8
  std::array<eng::Sprite*, 3> trayWire{};    // 1..2
  std::array<eng::Sprite*, 3> placedWire{};  // 1..2
  std::array<eng::Sprite*, 9> trayScrew{};   // 1..8
  std::array<eng::Sprite*, 9> fixedScrew{};  // 1..8
  std::array<eng::Sprite*, 12> stitch{};     // 1..11
  eng::ParticleSystem* cleanParticle = nullptr;
  eng::ParticleSystem* splashParticle = nullptr;

  // ---- state ----
  int stepNo = StepIdle;
  int percentValue = 0;
  int placeCount = 0;
  int pickedAnchor = 0;
  int pickedWire = 0;
  int pickedScrew = 0;
};
