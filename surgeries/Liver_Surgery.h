// Level 2: the liver surgery of a man with an infected liver. The player first
// lays an item on the patient while the nurse and the doctor present the case;
// then twelve tools slide in from the right edge in pages of three (1-3, 4-6,
// 7-9, 10-12): syringe, iodine swab, marker, scalpel, clamps, x-ray machine,
// second cutter, suction, gel, laser, soap and needle. Between them the clamps
// open the wound in three taps, the new skin is laid by hand from the tray, the
// laser makes a second pass and the clamps close the wound in three taps. The
// syringe, the x-ray machine and the gel are locked on every visit and bought
// with coins.
#pragma once

#include <array>

#include "eng/scene.h"
#include "surgeries/thumb_chain.h"

namespace eng {
class ParticleSystem;
class ProgressTimer;
class Scene;
class SkeletonAnimation;
class Sprite;
}  // namespace eng

class Liver_Surgery : public surgery::ThumbChainScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Liver_Surgery() = default;
  ~Liver_Surgery() override;
  bool init() override;

  // touchState values of this scene beyond kFree and kInHand.
  enum State : int {
    Hit = 2,            // a drag reached its target; the step's sequence runs
    WaitTap = 3,        // the syringe or the swab waits for a tap where it lies
    SecondPhase = 4,    // the tapped syringe or swab is dragged again
    SecondRuns = 5,     // a second phase or a rub's completion runs
    IntroWait = 186,    // waits for a touch on the intro item
    IntroInHand = 187,
    IntroPlays = 188,   // the item lies on the patient; the story plays
    OpenTap1 = 200,     // the clamps wait for the taps that open the wound
    OpenTap1Runs = 201,
    OpenTap2 = 202,
    OpenTap2Runs = 203,
    OpenTap3 = 204,
    OpenTap3Runs = 205,
    SkinComes = 500,    // the soap is done; the tray brings the new skin
    WaitNewSkin = 501,
    NewSkinInHand = 502,
    NewSkinLaid = 503,
    CloseTap1 = 504,    // the clamps wait for the taps that close the wound
    CloseTap1Runs = 505,
    CloseTap2 = 506,
    CloseTap2Runs = 507,
    CloseTap3 = 508,
    CloseTap3Runs = 509,
    WaitLaserAgain = 5040,  // the laser waits on its thumb for its second pass
    LaserAgainInHand = 5041,
    LaserAgainDone = 5042,
  };

  // Scheduled sounds and the needle's wiggle.
  void Pen_Sound(float dt);
  void Cutter_Sound(float dt);
  void Touchwood_Sound(float dt);
  void Blood_Sound(float dt);
  void Cream_Sound(float dt);
  void Soy_Rotate(float dt);

 protected:
  void touchStart(eng::Vec2 p) override;
  void touchMove(eng::Vec2 p) override;
  void touchEnd(eng::Vec2 p) override;
  bool toolInHand() const override;

 private:
  struct ClampTap;
  struct DragStep;
  static const ClampTap kClampTaps[];
  static const DragStep kDragSteps[];

  void buildScene(surgery::NodeBuilder& build);
  void startIntro();

  // ---- the intro ----
  void pickIntroItem();
  void dropIntroItem(int mark);
  void returnIntroItem();

  // ---- touch start ----
  void touchTray(eng::Vec2 p);
  void pickExtras(int n) override;
  void tapSyringe();
  void tapIodineSwab();
  void tapClamp(const ClampTap& tap);
  void woundOpened();
  void woundClosed();
  void pickNewSkin();
  void pickLaserAgain();

  // ---- touch move ----
  bool stepMeets(const DragStep& step, eng::Vec2 p, int& mark);
  void hitSyringeFill(int mark);
  void hitSyringeInject(int mark);
  void hitIodineDip(int mark);
  void rubIodine(int mark);
  void hitMarker(int mark);
  void hitScalpel(int mark);
  void hitClamps(int mark);
  void hitXray(int mark);
  void hitSecondCutter(int mark);
  void hitSuction(int mark);
  void hitGel(int mark);
  void laserFirstPass(int mark);
  void rubSoap(int mark);
  void hitNewSkin(int mark);
  void laserSecondPass(int mark);
  void hitNeedle(int mark);
  // One laser contact: the wound's pictures come up by 2 while the loop sounds;
  // true when this contact completes the pass.
  bool laserContact(eng::Node* revealed, eng::Node* alsoRevealed, surgery::LoopedSound& loop);
  void levelEnd();

  // ---- touch end ----
  void releaseTool();
  void giveUpSyringe();
  void interruptIodineRub();
  void returnNewSkin();
  void returnLaserAgain();

  // ---- nodes (the scene's own names) ----
  eng::SkeletonAnimation* doctorAnim = nullptr;
  eng::SkeletonAnimation* nurseAnim = nullptr;
  eng::Sprite* background = nullptr;
  eng::Sprite* liverBody = nullptr;
  eng::Sprite* patientHand = nullptr;
  eng::Sprite* patientBelt = nullptr;
  eng::Sprite* introItem = nullptr;
  eng::Sprite* introBottle = nullptr;
  eng::Sprite* popupShade = nullptr;
  std::array<eng::Sprite*, 2> infectionPopup{};
  eng::Sprite* medicineBottle = nullptr;
  eng::Sprite* medicineBottleTop = nullptr;
  eng::Sprite* iodineBack = nullptr;
  eng::Sprite* iodineFront = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* iodineStain = nullptr;
  eng::Sprite* gelStain = nullptr;
  eng::Sprite* woundCut = nullptr;
  eng::Sprite* woundCut2 = nullptr;
  eng::Sprite* woundDirt = nullptr;
  eng::Sprite* woundOpening = nullptr;
  eng::Sprite* xrayGlow = nullptr;
  eng::Sprite* liquidRemover = nullptr;
  eng::Sprite* newSkin = nullptr;
  eng::Sprite* tray = nullptr;
  std::array<eng::Sprite*, 5> clamp{};  // 1..4; 1 is tapped, 3 and 4 are the jaws
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* markerTrace = nullptr;
  eng::ProgressTimer* scalpelCut = nullptr;
  eng::ProgressTimer* cutLine2 = nullptr;
  eng::ProgressTimer* stitchLine = nullptr;
  eng::Layer* scenePopup = nullptr;
  eng::Sprite* popupClose = nullptr;
  eng::Sprite* popupShop = nullptr;

  // "rubbing_soap.mp3" of the iodine rub and of the soap, "RW_9_laser_sound.mp3"
  // of the laser's two passes: started paused at the pick, heard while rubbing.
  surgery::LoopedSound iodineSound;
  surgery::LoopedSound laserSound;
  surgery::LoopedSound laserSound2;
  surgery::LoopedSound soapSound;
};
