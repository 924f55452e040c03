// Level 13: the foot surgery of a patient with a broken foot bone. Ten tools come
// onto the left rail in batches and are used in this order: the x-ray plate, the
// syringe (locked, 500 coins: filled from a bottle, then injected), the cotton
// (dipped in an iodine bowl, rubbed over the leg), the marker and the scalpel
// (along the cut line), the clamp tray (three clamps open the wound), the
// tweezers (the broken piece goes onto a tray), the gel, the bone set from its
// tray, two taps that close the wound, the needle (sews by itself) and the
// plaster roll (locked, 90 coins), which ends the level. One step counter,
// `stepNo`, carries the whole operation; the scene has no hint layer and points
// with its own hand, arrow and pointer.
#pragma once

#include <functional>

#include "surgeries/tool_in.h"

namespace eng {
class Label;
class Layer;
class ParticleSystem;
class ProgressTimer;
class Scene;
class Sprite;
}  // namespace eng

class Foot_Surgery : public surgery::ToolInScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Foot_Surgery() = default;
  ~Foot_Surgery() override;
  bool init() override;

  // stepNo: even steps (and 15, 17, 18, 19, 22, 24, 26, 27, 28, 30) wait for a
  // tap, the others for a drag; a drag released off target goes back to its tap.
  enum Step : int {
    PickXray = 0,
    XrayInHand = 1,       // the plate under the foot
    PickSyringe = 2,      // buy it first while it is locked
    SyringeInHand = 3,    // its tip into the medicine bottle
    TapFilled = 4,        // the filled syringe
    InjectorInHand = 5,   // its tip onto the ring
    PickCotton = 6,       // the iodine bowl rises
    CottonInHand = 7,     // into the bowl
    TapCotton = 8,        // take it out, soaked
    Rubbing = 9,          // rub the leg until 100 %
    PickMarker = 10,
    Marking = 11,
    PickScalpel = 12,
    Cutting = 13,
    PickClampTray = 14,
    TapClampTray = 15,
    ClampTrayHeld = 16,   // onto the incision
    FirstOpening = 17,    // two taps on clamp 1
    SecondOpening = 18,
    PickTweezers = 19,
    TweezersInHand = 20,  // the tip onto the broken bone
    PieceHeld = 21,       // the piece onto the part tray
    PickGel = 22,
    GelInHand = 23,
    TapBoneTray = 24,
    BoneTrayHeld = 25,    // the bone set into the wound
    FirstClosing = 26,    // two taps on clamp 1
    SecondClosing = 27,
    PickNeedle = 28,
    NeedleInHand = 29,    // its tip onto the ring; then it sews by itself
    PickPlaster = 30,     // buy it first while it is locked
    PlasterInHand = 31,   // the roll onto the foot: the level ends
    // From creation until the first batch is in. It is PickMarker's value, so
    // only thumb 4 would answer, and thumb 4 is still off screen.
    Arriving = PickMarker,
    Building = 1000,
    StepBusy = 2000,      // a sequence runs; a call-back stores the next step
    GelBusy = 2400,
    Over = 5000,          // after the rub and at the level end
  };

  // The batches that come (1..8) and go (1..2), chosen by inBatch / outBatch.
  void toolIN(float dt);
  void toolOUT(float dt);
  // The hint arrow above the first thumb, only while stepNo is 0 (n 1).
  void arrowjump(int n);
  // The hint hand along path n (1, 3, 4, 5, 7, 8, 9, 10), or from `from` to `to`.
  void handoneway(int n);
  void handoneway1(eng::Vec2 from, eng::Vec2 to);
  // A praise effect (the caller moves it) with its voice.
  void particleTouch(float dt);
  void appreciate_sound(float dt);
  // The level end: confetti, cheers, the reward and the next button.
  void fullscrnpartical(float dt);

  // What a test can see.
  int getPraiseNo() const { return praiseNo; }
  bool isBuyable(int n) const { return (n == 2 ? buyable2 : n == 10 ? buyable10 : 0) == 1; }
  unsigned getLoopSoundId() const { return toolLoop.id(); }

 protected:
  void touchStart(eng::Vec2 p) override;
  void touchMove(eng::Vec2 p) override;
  void touchEnd(eng::Vec2 p) override;
  bool toolInHand() const override;

 private:
  struct TapStep;
  struct ReleaseStep;
  static const TapStep kTapSteps[];
  static const ReleaseStep kReleaseSteps[];

  void buildScene(surgery::NodeBuilder& build);
  void buildProgressPanel(surgery::NodeBuilder& build);

  // ---- the call-backs that write stepNo (take and afterUnlessRetaken: ToolInScene) ----
  void stepAfter(float seconds, int step);
  // Busy, then after `seconds` (unless retaken) thumb k's picture and glow come
  // back and stepNo := step.
  void readyAgainAfter(float seconds, int k, int step);
  void callToolIN(int batch, float delay);
  void callToolOUT(int batch, float delay);

  // ---- shared pieces of the steps ----
  void praiseAt(eng::Vec2 at);
  // The glow on thumb k, with the pulse.
  void glowOnThumb(int k);
  // The common pick: pulse and glow off, the blank picture, the touch sound.
  void pickThumb(int k, bool arrowOff = true);
  // homePos := thumb k's place, UseTool k shown there.
  void toolAtThumb(int k);
  // The node runs: wait d, then 500 to the left in 0.5 s.
  void slideOff(int k, float d);
  // The tool (or prop) moves to `to` in `seconds` with back-out easing and hides.
  void sendBack(eng::Node* node, eng::Vec2 to, float seconds);
  void riseFromBelow(eng::Node* node);
  void sinkAway(eng::Node* node, float firstSeconds, bool eased);
  void pointerJump(eng::Vec2 at, eng::Vec2 from, float wait);
  bool purchase(int n, eng::Vec2 p);

  // ---- touch start ----
  void pickXray();
  void pickSyringe();
  void tapFilled();
  void pickCotton();
  void tapCotton();
  void pickMarker();
  void pickScalpel();
  void pickClampTray();
  void tapClampTray();
  void firstOpening();
  void secondOpening();
  void pickTweezers();
  void pickGel();
  void tapBoneTray();
  void firstClosing();
  void secondClosing();
  void pickNeedle();
  void pickPlaster();

  // ---- touch move ----
  void dragXray(eng::Vec2 p);
  void dragSyringe(eng::Vec2 p);
  void dragInjector(eng::Vec2 p);
  void dragCotton(eng::Vec2 p);
  void rub(eng::Vec2 p);
  void drawLine(eng::Vec2 p, int tool, eng::ProgressTimer* line);
  void dragClampTray(eng::Vec2 p);
  void dragTweezers(eng::Vec2 p);
  void carryPiece(eng::Vec2 p, bool test);
  void dragGel(eng::Vec2 p);
  void dragBoneTray(eng::Vec2 p);
  void dragNeedle(eng::Vec2 p);
  void dragPlaster(eng::Vec2 p);

  // ---- touch end ----
  void releaseXray();
  void releaseSyringe();
  void releaseInjector();
  void releaseCottonAtBowl();
  void releaseRubbing();
  void releaseMarker();
  void releaseScalpel();
  void releaseClampTray();
  void releaseTweezers();
  void releasePiece();
  void releaseGel();
  void releaseBoneTray();
  void releaseNeedle();
  void releasePlaster();

  // ---- state (the scene's own names) ----
  int inBatch = 0;
  int outBatch = 0;
  int praiseNo = 0;
  int buyable2 = 0;
  int buyable10 = 0;
  // loopSoundId: the looped effect of the tool in hand.
  surgery::LoopedSound toolLoop;
  // "Pen.mp3" while a line is drawn.
  surgery::LoopedSound penLoop;

  // ---- nodes ----
  eng::Sprite* background = nullptr;
  eng::Sprite* footSprite = nullptr;
  eng::Sprite* clothSprite = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* iodineBowlBack = nullptr;
  eng::Sprite* iodineBowlFront = nullptr;
  eng::Sprite* partTray = nullptr;
  eng::Sprite* xrayFilm[3] = {};
  eng::Sprite* injectionBottle = nullptr;
  eng::Sprite* filledSyringe = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::Sprite* skinCutDown = nullptr;
  eng::Sprite* skinCutUp = nullptr;
  eng::Sprite* boneFull = nullptr;
  eng::Sprite* clamp[3] = {};
  eng::ProgressTimer* gelLayer = nullptr;
  eng::Sprite* tweezerTip = nullptr;
  eng::Sprite* brokenBone = nullptr;
  eng::Sprite* boneTray = nullptr;
  eng::Sprite* boneSet = nullptr;
  eng::Sprite* tweezerBack = nullptr;
  eng::Sprite* clampTray = nullptr;
  eng::Sprite* stitch[11] = {};
  eng::Sprite* plasterRoll = nullptr;
  eng::Sprite* targetRing = nullptr;
  eng::Sprite* TipProbe = nullptr;
  eng::Sprite* hintArrow = nullptr;
  eng::Sprite* hintHand = nullptr;
  eng::Sprite* hintPointer = nullptr;
  eng::Layer* ProgressPanel = nullptr;
  eng::ProgressTimer* progressTimer = nullptr;
  eng::Label* percentLabel = nullptr;
  eng::Label* percentSign = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::ParticleSystem* praiseParticle = nullptr;
  eng::ParticleSystem* endParticle = nullptr;
  eng::ParticleSystem* splashParticle = nullptr;
};
