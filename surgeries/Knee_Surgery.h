// Level 6: the knee surgery. A damaged knee is cleaned with iodine, marked, cut,
// cleared of two blood pools, opened with a retractor, its three bones drilled,
// three spots cemented, three plates laid, the retractor closed and put on a
// tray, and the cut sewn with 23 stitches. Nine tools come onto the right rail
// in three pages (1-3, 4-6, 7-9); the drill and the cement gun are locked on
// every visit and bought with coins.
//
// Unlike the other tool-come scenes no touch lock gates this one: each tool has
// a sub-step of its own, and the touch handlers test those and the thumbs' opacity
// alone.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class ParticleSystem;
class ProgressTimer;
class Sprite;
}  // namespace eng

class Knee_Surgery : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Knee_Surgery() = default;
  ~Knee_Surgery() override;
  bool init() override;

  // Tray stages: ToolCome 1-11, ToolOut 1-3 (3 ends the level); any other n
  // does nothing.
  void ToolCome(int n);
  void ToolOut(int n);
  // The rings on the remaining targets of a tool (n 1-5), and ring `index` off.
  void RingIndicatorCome(int n);
  void RingIndicatorHide(int index);
  // Hint hands (n 1-6, 10) and arrows (n 1-2) of the operation.
  void OneWayHand(int n);
  void ArrowHand(int n);
  // The praise burst at a point (design units).
  void GenralParticleLarge(eng::Vec2 pos);
  // The level end's confetti, the cheer and the HUD's next button.
  void ViewCompleteParticle(float dt);

  // What a player or a test can see of the operation.
  int getIodineStep() const { return iodineStep; }
  int getMarkerStep() const { return markerStep; }
  int getScalpelStep() const { return scalpelStep; }
  int getBloodStep() const { return bloodStep; }
  int getBloodCount() const { return bloodCount; }
  int getRetractorStep() const { return retractorStep; }
  int getDrillStep() const { return drillStep; }
  int getDrillBone() const { return drillBone; }
  int getCementStep() const { return cementStep; }
  int getCementCount() const { return cementCount; }
  int getPlateStep() const { return plateStep; }
  int getPlateCount() const { return plateCount; }

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);
  void buildTools(surgery::NodeBuilder& build);
  void nameNodes();
  // A particle effect added to the layer, running for `duration` seconds (as its
  // file says when none); null, and skipped, when it cannot be made.
  eng::ParticleSystem* burst(const std::string& plist, eng::Vec2 pos, std::optional<float> duration,
                             int z = 0);

  // ---- touch start ----
  bool onReadyThumb(int n) const;
  // Tool n into the hand: its thumb in hand, blank and unlit, the tool shown.
  void pick(int n);
  void pickCotton();
  void startRub();
  void buy(int n);
  void retractorTap(int from);
  void liftRetractor();
  void bringPlates();
  // False when the touch is on no plate still on the tray.
  bool pickPlate();
  // Ring k spinning at a spot (design units).
  void showRing(int k, eng::Vec2 spot);

  // ---- touch move ----
  void dip();
  void rub();
  void finishRub();
  void drawIncision(int n, int& step, eng::Vec2 from, eng::Vec2 to);
  void cleanPool();
  void layRetractor();
  void drill();
  void cement();
  void layPlate();
  void retractorOnTray();
  void sew();
  // The praise, "tool_complete.mp3" and a clean burst at the line.
  void praiseLine();

  // The end of one of several targets of tool n (a pool, a cement spot).
  void targetDone(int n, bool last, std::function<void()> cleanUp, std::function<void()> ready,
                  std::function<void()> retire);

  // ---- touch end ----
  // Thumb n's glow, pulse and picture come back 0.5 s after a release, then
  // `then` (its hint) - unless the tool was taken again meanwhile.
  void relight(int n, std::function<void()> then = {});

  eng::Sprite* inHand(int n) const;

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* iodineCoat = nullptr;
  eng::Sprite* bowlBack = nullptr;
  eng::Sprite* bowlFront = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* openWound = nullptr;
  eng::Sprite* closeWound = nullptr;
  eng::Sprite* closedCut = nullptr;
  std::array<eng::Sprite*, 24> stitch{};  // 1..23
  eng::Sprite* targetMark = nullptr;
  std::array<eng::Sprite*, 3> bloodPool{};  // 1..2
  eng::Sprite* cleanerProbe = nullptr;
  std::array<eng::Sprite*, 4> cementFill{};  // 1..3
  eng::Sprite* cementProbe = nullptr;
  std::array<eng::Sprite*, 4> spotMark{};  // 1..3
  eng::Sprite* tray = nullptr;
  std::array<eng::Sprite*, 4> plateThumb{};  // 1..3
  std::array<eng::Sprite*, 4> plate{};       // 1..3
  eng::Sprite* retractorPiece = nullptr;
  eng::Sprite* retractorProbe = nullptr;
  eng::ParticleSystem* drillSpray = nullptr;
  eng::ParticleSystem* cleanerMist = nullptr;
  std::array<eng::Sprite*, 4> bone{};      // 1..3
  std::array<eng::Sprite*, 4> ringMark{};  // 1..3
  eng::ParticleSystem* splashParticle = nullptr;
  eng::ParticleSystem* cleanParticle = nullptr;
  eng::ParticleSystem* praiseParticle = nullptr;
  eng::ParticleSystem* endParticle = nullptr;

  // ---- state ----
  eng::Vec2 pieceHomePos;
  int iodineStep = 0;
  int markerStep = 0;
  int scalpelStep = 0;
  int bloodStep = 0;
  int bloodCount = 0;
  int retractorStep = 0;
  int drillStep = 0;
  int drillBone = 0;
  int cementStep = 0;
  int cementCount = 0;
  int plateStep = 0;
  int plateIndex = 0;
  int plateCount = 0;
  // The id of the cleaner's and the gun's "ZJ_Injection.mp3" (played once).
  unsigned injectLoopId = 0;
  // Per thumb: how often its tool was taken; a re-light scheduled by a release
  // stands only while no later pick has taken the tool again.
  std::array<unsigned, 10> takenCount{};
};
