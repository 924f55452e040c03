// Level 10: the toe surgery of a patient with a broken, bleeding toenail and five
// dirty nails. Seven tools come onto the left rail in batches and are used in
// this order: the dropper of a bottle of drops (three drops on the broken nail),
// the tweezers (the loose nail piece goes onto a tray), the cotton (dipped in a
// bowl, rubbed on the leg), the nail file (five nails), the dirt lifter (a lump
// of dirt goes onto the tray), the cream tube (locked, 70 coins) and the plaster
// roll, which ends the level. One step counter, `stepNo`, carries the whole
// operation; the scene has no hint layer and points with its own hand and arrow.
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
class Sprite;
}  // namespace eng

class Too_Surgery : public surgery::ToolInScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Too_Surgery() = default;
  ~Too_Surgery() override;
  bool init() override;

  // stepNo: the touch the operation waits for. Odd steps are taps (touch start),
  // even ones drags (touch move); a drag released off target goes back to its tap.
  enum Step : int {
    PickDropper = 0,     // tap thumb 1: the bottle and its dropper rise
    TapDropper = 1,      // take up the dropper
    DropperInHand = 2,   // one drop on the broken nail per tap; three in all
    PickTweezers = 3,
    TweezersInHand = 4,  // the tips onto the loose nail piece
    TapTweezers = 5,     // lift them with the piece
    PieceHeld = 6,       // the piece onto the tray
    PickCotton = 7,      // the bowl rises
    CottonInHand = 8,    // into the bowl
    TapCotton = 9,       // take it out, wet
    Rubbing = 10,        // rub the leg until 100 %
    PickFile = 11,
    Filing = 12,         // file the five nails until 100 %
    PickLifter = 13,
    LifterInHand = 14,   // under the lump of dirt
    TapLifter = 15,
    DirtHeld = 16,       // the dirt onto the tray
    PickCream = 17,      // buy it first while it is locked
    CreamInHand = 18,    // the tube onto the nail
    PickPlaster = 19,
    PlasterInHand = 20,  // the roll onto the toe: the level ends
    Opening = 100,       // until the first batch is in
    StepBusy = 2000,     // a sequence runs; a call-back stores the next step
    // A purchase touch holds the scene for 1 s, or until 0.6 s after the finger
    // lifts: no drag, tap or release acts on a tube that was never picked.
    Buying = 2200,
    CreamBusy = 2400,    // after the cream, until the last batch is in
    Over = 4000,
  };
  // purchaseArm: whether a touch on the locked thumb 6 may buy it.
  enum Arm : int { ArmOff = 0, ArmReady = 1, ArmBuying = 2 };

  // The batches that come (1..5) and the props that go (1..5).
  void toolIN(int n);
  void toolOUT(int n);
  // The hint arrow above thumb 1, only until thumb 1 has been tapped (n 1).
  void arrowjump(int n);
  // The hint hand along path n (1..5), or from `from` to `to` (layer units).
  void handoneway(int n);
  void handoneway1(eng::Vec2 from, eng::Vec2 to);
  // A praise effect at the layer's origin (the caller moves it) with its voice.
  void particleTouch(float dt);
  void appreciate_sound(float dt);
  // The level end: confetti, cheers, the reward and the next button.
  void fullscrnpartical(float dt);

  // What a test can see.
  int getPurchaseArm() const { return purchaseArm; }
  int getDropCount() const { return dropCount; }
  int getNailsDone() const { return nailsDone; }
  unsigned getLoopSoundId() const { return rubLoop.id(); }

 protected:
  void touchStart(eng::Vec2 p) override;
  void touchMove(eng::Vec2 p) override;
  void touchEnd(eng::Vec2 p) override;
  bool toolInHand() const override;

 private:
  struct TapStep;
  struct DragStep;
  struct ReleaseStep;
  static const TapStep kTapSteps[];
  static const DragStep kDragSteps[];
  static const ReleaseStep kReleaseSteps[];

  void buildScene(surgery::NodeBuilder& build);
  bool buildProgressPanel(surgery::NodeBuilder& build);

  // ---- shared pieces of the steps ----
  void hideHints();
  // The turning ring on the current target.
  void ringAt(eng::Vec2 at);
  // particleTouch, moved to `at`.
  void praiseAt(eng::Vec2 at);
  // Tool n leaves its thumb for the hand: hints off, touch sound, at the thumb.
  void pick(int n, float rotation = 0);
  // Tool n flies to homePos in 0.5 s (back-out when `eased`) and hides.
  void goHome(int n, bool eased, float delay = 0);
  // Thumb k gets the glow and its pulse, and the scene waits for `step`.
  void comesNext(int k, int step);
  // A released tool's thumb shows its picture again (0.5 s, from the thumb when
  // `onThumb`) and is lit again (0.6 s), unless a handler acted meanwhile.
  void relight(int n, float imageAt, bool onThumb);
  // The props of a batch leave: down 30 and away, or a fall and a settle.
  void dropAway(eng::Node* node, eng::Vec2 from);
  void fallFrom(eng::Node* node, eng::Vec2 from, float seconds);
  void showPercent(double percent);
  // The ProgressPanel leaves 0.3 s after a finished rub or filing.
  void panelAway(std::function<void()> reset);

  // ---- touch start ----
  eng::Node* tapBox(const TapStep& tap) const;
  void tapThumb1();
  void tapDropper();
  void pickTweezers();
  void tapTweezers();
  void pickCotton();
  void tapCotton();
  void pickFile();
  void pickLifter();
  void tapLifter();
  void pickCream();
  void pickPlaster();
  bool purchaseCream(eng::Vec2 p);

  // ---- touch move ----
  void hitDrop();
  void hitNailPiece();
  void hitPieceOnTray();
  void hitBowl();
  void hitRub();
  void fileNails();
  void hitDirt();
  void hitDirtOnTray();
  void hitCream();
  void hitPlaster();

  // ---- touch end ----
  void tweezersHome();
  void releaseDropper();
  void releaseTweezers();
  void releasePiece();
  void releaseCottonAtBowl();
  void releaseRubbing();
  void releaseFile();
  void releaseLifter();
  void releaseDirt();
  void releaseCream();
  void releasePlaster();

  // ---- state (the scene's own names) ----
  int firstPick = 0;
  int purchaseArm = ArmOff;
  // The purchase touch is still down.
  bool buyingHeld = false;
  eng::Vec2 tweezerPos;
  int nailsDone = 0;
  int fileAnimStarted = 0;
  int dropCount = 0;
  // "cotton_rubbing_sd.mp3", paused between rubs and filing strokes.
  surgery::LoopedSound rubLoop;

  // ---- nodes ----
  eng::Sprite* background = nullptr;
  eng::Sprite* tipProbe = nullptr;
  eng::Sprite* toe = nullptr;
  eng::Sprite* nails[5] = {};
  eng::Sprite* nailDirt[5] = {};
  eng::Sprite* brokenNail = nullptr;
  eng::Sprite* redPart = nullptr;
  eng::Sprite* blood = nullptr;
  eng::Sprite* nailShadow = nullptr;
  eng::Sprite* nailPiece = nullptr;
  eng::Sprite* dirtPiece = nullptr;
  eng::Sprite* tray = nullptr;
  eng::Sprite* targetRing = nullptr;
  eng::Sprite* dropSprite = nullptr;
  eng::Sprite* dropSpot = nullptr;
  eng::Sprite* bottle = nullptr;
  eng::Sprite* tweezerDown = nullptr;
  eng::Sprite* tweezer = nullptr;
  eng::Sprite* bowlBack = nullptr;
  eng::Sprite* bowlFront = nullptr;
  eng::Sprite* liquidOnLeg = nullptr;
  eng::Sprite* nailRings[5] = {};
  eng::Sprite* creamOnNail = nullptr;
  eng::Sprite* plasterRoll = nullptr;
  eng::Sprite* hintHand = nullptr;
  eng::Sprite* hintArrow = nullptr;
  eng::Layer* progressPanel = nullptr;
  eng::ProgressTimer* progressTimer = nullptr;
  eng::ProgressTimer* creamTimer = nullptr;
  eng::Label* percentLabel = nullptr;
  eng::Label* percentSign = nullptr;
  eng::Sprite* progressBack = nullptr;
  eng::ParticleSystem* touchParticle = nullptr;
  eng::ParticleSystem* endParticle = nullptr;
};
