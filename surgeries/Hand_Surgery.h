// Level 5: the broken-hand surgery. Nine tools come onto the left rail in three
// pages (1-3, 4-6, 7-9): a syringe filled at a bottle and injected, a cotton swab
// soaked in a bowl and rubbed over the hand, a marker and a scalpel drawn along
// the cut, a wound clamp opened and later closed by taps on it, tweezers that
// lift out the broken fragment, lay in a steel rod and set a new bone piece, a
// plate held by two screws that the screwdriver drives in, a needle that sews the
// cut by itself and a bandage. The syringe (500) and the bandage (90) are locked
// on every visit and bought with coins.
#pragma once

#include <array>
#include <functional>

#include "eng/scene.h"
#include "surgeries/tool_come.h"

namespace eng {
class Label;
class ProgressTimer;
class Sprite;
}  // namespace eng

class Hand_Surgery : public surgery::ToolComeScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Hand_Surgery() = default;
  ~Hand_Surgery() override;
  bool init() override;

  // Tray stages 1-10, 12 and 13 and pages 1-3 (3 also ends the level); any other
  // n does nothing.
  void ToolCome(int n);
  void ToolOut(int n);
  // The drag hints 8, 10, 11, 13, 14 and the tap hints 1-11 of the hint layer.
  void OneWayHand(int n);
  void ArrowHand(int n);
  // One of the ten praise voices, drawn at random.
  void randomSound();
  // A praise burst at a design position (each call adds one more system).
  void GenralParticleLarge(eng::Vec2 pos);
  // A praise burst at `pos` and a praise voice, `delay` seconds on.
  void praiseAt(float delay, eng::Vec2 pos);
  // The level-end confetti, clapping and the next button's arrival.
  void ViewCompleteParticle(float dt);

  // What a player or a test can see of the operation.
  int getScrewStep() const { return screwStep; }
  int getTweezerPass() const { return tweezerPass; }
  int getClampMode() const { return clampMode; }
  int getScrewCount() const { return screwCount; }
  bool isBandageBuyable() const { return bandageBuyable == 1; }

  // screwStep: the plate-and-screw work.
  static constexpr int kStepIdle = 50;
  static constexpr int kTakeScrew = 17;        // a tray screw may be taken
  static constexpr int kScrewCarried = 18;
  static constexpr int kScrewdriverWaits = 19;  // on thumb 7, which pulses at 250
  static constexpr int kScrewdriverInHand = 20;
  // The first screw is being driven (2 s); the screwdriver waits again after.
  static constexpr int kDrivingFirst = 21;
  static constexpr int kBothDriven = 22;

 protected:
  void touchStart() override;
  void touchMove() override;
  void touchEnd() override;
  bool toolInHand() const override;
  // Tweezers left gripping when the finger lifted during the grip go on with
  // whichever finger moves next.
  bool waitsForAnyFinger() const override;

 private:
  void buildScene(surgery::NodeBuilder& build);
  void buildPanel(surgery::NodeBuilder& build);
  void nameNodes();

  // ---- touch start ----
  bool pickChain();
  void takeTool(int n, const char* texture);
  void thumbOut(int n);
  void retakeSyringe(bool fromThumb);
  void retakeSwab(bool fromThumb);
  void bringPlate();
  void takePlate();
  bool clampTap();
  void takeTweezersAgain(int inHandCode, eng::Sprite* part);
  void takeScrew(int i);
  void takeScrewdriver();

  // ---- touch move ----
  void fillSyringe();
  void inject();
  void soakSwab();
  void rubAntiseptic();
  void drawMarker();
  void cutSkin();
  void setClamp();
  void followTweezers(eng::Sprite* carried);
  void tweezersHome();
  void gripFragment();
  void layFragment();
  void gripRod();
  void layRod();
  void gripNewBone();
  void setNewBone();
  void layPlate();
  void carryScrew();
  void driveScrew();
  void sew();
  void layBandage();

  // ---- touch end ----
  void returnTweezers(const std::function<void()>& passSteps, int readyCode);

  // ---- shared moves ----
  // Glow, picture and pulse back on thumb n after `delay`, unless tool n has
  // been taken into the hand again meanwhile.
  void relight(int n, float delay);
  // A tool let go off target flies to `to` (layer units) and hides; it can be
  // taken again at once, and its thumb lights up when the flight is over.
  void flyHome(int n, eng::Vec2 to);
  // The tweezers taken again: the dummy that flew them home is put down there.
  void dummyLanded();
  // The arrow over the place a gripped part goes, pulsing until hidden.
  void pulseTweezerArrow(eng::Vec2 at);
  // The ring on the injection point, turning until hidden.
  void spinRing(eng::Vec2 at);
  void levelEnd();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* patientHand = nullptr;
  eng::Sprite* cloth = nullptr;
  eng::Sprite* antisepticLayer = nullptr;
  eng::Sprite* injectRing = nullptr;
  eng::Sprite* injectDot = nullptr;
  eng::Sprite* bowlBack = nullptr;
  eng::Sprite* bowlFront = nullptr;
  eng::Sprite* bottle = nullptr;
  eng::Sprite* tweezerJaw = nullptr;
  eng::Sprite* tweezerDummy = nullptr;
  eng::Sprite* tweezerArrow = nullptr;
  std::array<eng::Sprite*, 14> stitch{};  // 1..13
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* woundFlap = nullptr;
  eng::Sprite* boneLower = nullptr;
  eng::Sprite* boneUpper = nullptr;
  eng::Sprite* boneSet = nullptr;
  eng::Sprite* smallBoneBack = nullptr;
  eng::Sprite* handUpPart = nullptr;
  eng::Sprite* boneFragment = nullptr;
  eng::Sprite* partsTray = nullptr;
  eng::Sprite* fragmentTray = nullptr;
  eng::Sprite* rodShadow = nullptr;
  eng::Sprite* rod = nullptr;
  eng::Sprite* newBone = nullptr;
  eng::Sprite* plateInTray = nullptr;
  eng::Sprite* plateInHand = nullptr;
  std::array<eng::Sprite*, 3> trayScrew{};  // 1..2
  std::array<eng::Sprite*, 3> carriedScrew{};
  std::array<eng::Sprite*, 3> drivenScrew{};
  std::array<eng::Sprite*, 3> screwSet{};
  std::array<eng::Sprite*, 3> screwHead{};
  eng::Sprite* targetMark = nullptr;

  // ---- state ----
  int screwStep = kStepIdle;
  int tweezerPass = 0;
  int clampMode = 0;
  int screwIndex = 0;
  int screwCount = 0;
  int bandageBuyable = 0;
  // The carried screw's arrow is shown once per carry, not once per move.
  bool screwArrowShown = false;
  bool levelEnded = false;
};
