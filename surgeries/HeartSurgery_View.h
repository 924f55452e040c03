// Level 15: the heart surgery of a patient with heart pain. Nine tools come onto
// the left rail in three batches: the syringe (locked, 320 coins: filled from a
// bottle, injected at the ring), the cotton swab (dipped in the iodine bowl,
// rubbed over the chest), the marker and the scalpel (the incision line), the
// clamp tray (dragged onto the incision; two taps on clamp 1 spread the chest and
// open the heart), the clips (locked, 800 coins: four clips onto the vessels),
// the scalpel again (four cuts), the laser (locked, 200 coins: four welds once
// the old vessels are on the plate and the new ones in place) and the needle,
// which sews the chest by itself and ends the level. The heart is a skeletal
// animation whose slots show the clips, cuts and vessels. One step counter,
// `stepNo`, carries the whole operation; the scene has no hint layer and points
// with its own arrow and hands.
#pragma once

#include <functional>
#include <initializer_list>

#include "surgeries/tool_in.h"

namespace eng {
class Label;
class Layer;
class ParticleSystem;
class ProgressTimer;
class Scene;
class SkeletonAnimation;
class Sprite;
}  // namespace eng

class HeartSurgery_View : public surgery::ToolInScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (an
  // empty scene when the initialisation fails).
  static eng::Scene* createScene();

  HeartSurgery_View() = default;
  ~HeartSurgery_View() override;
  bool init() override;

  // stepNo: even steps are taps (touch start), odd ones and 14 drags (touch move).
  enum Step : int {
    PickSyringe = 0,     // tap thumb 1 (bought first): the bottle rises
    FillSyringe = 1,     // the syringe's tip into the bottle
    TapFilled = 2,       // take up the filled syringe
    Inject = 3,          // its needle onto the ring
    PickSwab = 4,        // tap thumb 2: the iodine bowl rises
    DipSwab = 5,         // the swab into the bowl
    TapSwab = 6,         // take it out, wet
    RubIodine = 7,       // rub the chest until 100 %
    PickMarker = 8,
    DrawLine = 9,        // the pen onto the line
    PickScalpel = 10,
    CutLine = 11,        // the scalpel onto the line
    PickClampTray = 12,  // tap thumb 5: the clamp tray comes
    TapClampTray = 13,
    ClampTrayInHand = 14,  // the tray onto the incision
    OpenHalf = 15,       // tap clamp 1
    OpenFull = 16,       // tap clamp 1 again
    PickClips = 17,      // tap thumb 6 (bought first): plate and clips rise
    TapClip = 18,
    ClipInHand = 19,     // the clip onto its own target
    PickCutter = 20,     // tap thumb 7: the scalpel, one cut per pick
    CutVessel = 21,
    TapOldVessel = 22,
    OldVesselInHand = 23,  // onto the plate
    TapNewVessel = 24,
    NewVesselInHand = 25,  // onto its own target
    PickLaser = 26,      // tap thumb 8 (bought first)
    Weld = 27,           // 80 moves on a pending mark per weld, four welds
    CloseHalf = 28,      // tap clamp 1
    CloseFull = 29,      // tap clamp 1 again
    PickNeedle = 30,
    Sew = 31,            // the needle onto the ring: it sews by itself
    Over = 32,
    StepBusy = 2000,     // a sequence runs; a call-back stores the next step
    // A purchase touch holds the scene for 1 s, or until 0.7 s after the finger
    // lifts for the syringe and the laser: the step it waits in reads no drag,
    // tap or release of a tool that was never picked.
    Buying = 2200,
    BatchBusy = 5000,    // until a batch or a sequence stores the next step
    Closing = 50000,     // after the last weld, until the clamps are offered
  };

  // The batches that come (inBatch) and the props that go (outBatch), read when
  // the scheduled call runs.
  void toolIN(float dt);
  void toolOUT(float dt);
  void arrowjump(int n);
  void handoneway(int n);
  void handoneway1(eng::Vec2 from, eng::Vec2 to);
  void particleTouch();
  void starPl();
  void appreciate_sound(float dt);
  // The level end: confetti, cheers, the reward and the next button.
  void fullscrnpartical(float dt);
  void EnabledKeyBack(float dt);

  // What a test can see.
  int getPlacedCount() const { return placedCount; }
  int getWeldCount() const { return weldCount; }
  int getCutCount() const { return cutCount; }
  unsigned getHeartBeatId() const { return heartBeat.id(); }
  unsigned getLoopSoundId() const { return toolLoop.id(); }
  eng::SkeletonAnimation* getHeart() const { return heartSkeleton; }

 protected:
  void touchStart(eng::Vec2 p) override;
  void touchMove(eng::Vec2 p) override;
  void touchEnd(eng::Vec2 p) override;
  bool toolInHand() const override;

 private:
  struct ReleaseRow;
  static const ReleaseRow kReleaseRows[];

  void buildScene(surgery::NodeBuilder& build);
  void buildProgressPanel(surgery::NodeBuilder& build);
  void buildHeart(surgery::NodeBuilder& build);

  // ---- the call-backs that write stepNo (take and afterUnlessRetaken: ToolInScene) ----
  void scheduleIn(int batch, float seconds);
  void scheduleOut(int batch, float seconds);

  // ---- shared pieces of the steps ----
  void ringAt(eng::Vec2 at);
  void praiseAt(eng::Vec2 at);
  void thumbPulse(int n);
  void glowPulse();
  void glowOn(int n);
  void blankOn(int n);
  // Tool n's thumb gives up `tool`: hints off, thumb hidden, blank on its spot.
  void pickFrom(int n, eng::Node* tool);
  // The thumb and the blank come back after `seconds`.
  void thumbBackAfter(int n, float seconds);
  void rise(eng::Node* node);
  void sink(eng::Node* node);
  void plateAway();
  void handJump(float delay);
  void setSlotAlpha(const char* slot, float a);
  void clampTap(float heartX, eng::Vec2 clamp2, eng::Vec2 clamp3);
  void showPercent(float percent);

  // ---- touch start ----
  bool purchase(int n, eng::Vec2 p);
  void tapThumb1();
  void tapFilledSyringe();
  void tapThumb2();
  void tapSwab();
  void tapThumb3();
  void tapThumb4();
  void tapThumb5();
  void tapOpen(bool full);
  void tapThumb6();
  void tapClip(int k);
  void tapThumb7();
  void tapOldVessel(int k);
  void tapNewVessel(int k);
  void tapThumb8();
  void tapClose(bool full);
  void tapThumb9();

  // ---- touch move ----
  void hitBottle();
  void hitRing();
  void hitBowl();
  void rub();
  void hitMarkerLine();
  void hitScalpelLine();
  void hitClampSpot();
  void hitClipTarget();
  void hitVesselMark(int k);
  void hitPlate();
  void hitVesselTarget();
  // True when this move finished the weld.
  bool weld(int k);
  void hitStitchRing();

  // ---- state (the scene's own names) ----
  int inBatch = 1;
  int outBatch = 0;
  int placedCount = 0;
  int cutCount = 0;
  int weldCount = 0;
  int clipIndex = 0;
  int oldVesselIndex = 0;
  int newVesselIndex = 0;
  // The step a purchase returns to, and whether its finger is still down.
  int buyingFor = 0;
  bool buyingHeld = false;
  int tool6Buyable = 0;
  int tool8Buyable = 0;
  bool keysEnabled = false;
  // The current tool's loop, the pen and scalpel's "Pen.mp3", the heartbeat.
  surgery::LoopedSound toolLoop;
  surgery::LoopedSound penLoop;
  surgery::LoopedSound heartBeat;

  // ---- nodes ----
  eng::Sprite* background = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* bowlBack = nullptr;
  eng::Sprite* bowlFront = nullptr;
  eng::Sprite* injectionBottle = nullptr;
  eng::Sprite* targetRing = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* thumbBlank = nullptr;
  eng::Sprite* filledSyringe = nullptr;
  eng::Sprite* fillSyringe = nullptr;
  eng::Sprite* cottonSwab = nullptr;
  eng::Sprite* markerPen = nullptr;
  eng::ProgressTimer* markerLineTimer = nullptr;
  eng::ProgressTimer* cutLineTimer = nullptr;
  eng::Sprite* scalpel = nullptr;
  eng::SkeletonAnimation* heartSkeleton = nullptr;
  eng::Sprite* clampTray = nullptr;
  eng::Sprite* clamps[4] = {};
  eng::Sprite* plate = nullptr;
  eng::Sprite* clipTargets[4] = {};
  eng::Sprite* trayClips[4] = {};
  eng::Sprite* vesselMarks[4] = {};
  eng::Sprite* oldVessels[2] = {};
  eng::Sprite* newVessels[2] = {};
  eng::Sprite* vesselTargets[2] = {};
  eng::Sprite* laser = nullptr;
  eng::ParticleSystem* laserSparks = nullptr;
  eng::Sprite* needle = nullptr;
  eng::Sprite* stitches[17] = {};
  eng::Sprite* tipProbe = nullptr;
  eng::Sprite* hintArrow = nullptr;
  eng::Sprite* hintHand = nullptr;
  eng::Sprite* hintHand2 = nullptr;
  eng::Layer* progressPanel = nullptr;
  eng::ProgressTimer* panelTimer = nullptr;
  eng::Label* percentLabel = nullptr;
  eng::Label* percentSign = nullptr;
  eng::ParticleSystem* praiseParticle = nullptr;
  eng::ParticleSystem* starParticle = nullptr;
  eng::ParticleSystem* endParticle = nullptr;
};
