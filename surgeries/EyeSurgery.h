// Level 7: the eye surgery of a patient with a splinter in the eye. Five tools
// come onto the left rail in batches and are used in this order: the eye drops
// (locked, 90 coins: the bottle is tapped open and its dropper dragged onto the
// eye), the magnifier (a tap shows the magnified eye), the cutter (cuts along the
// splinter), the syringe (locked, 500 coins: filled from a bottle that rises from
// below, tapped, then dragged onto the eye) and the tweezers (the splinter goes
// onto a tray). Then the drops are given again and the magnifier is put back on
// the tray, which ends the level.
#pragma once

#include "surgeries/tool_in.h"

namespace eng {
class Label;
class ParticleSystem;
class Scene;
class Sprite;
}  // namespace eng

class EyeSurgery : public surgery::ToolInScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  EyeSurgery() = default;
  ~EyeSurgery() override;
  bool init() override;

  // stepNo: the touch the operation waits for.
  enum Step : int {
    PickDrops = 0,       // only a pick (or the purchase) of thumb 1 does anything
    TapBottle = 1,       // the drop bottle and its cap are shown
    DropsInHand = 2,     // the dropper is dragged onto the eye
    TapLens = 3,         // a tap on the magnifier frame's box
    CutterInHand = 4,    // the cutter's tip is dragged onto the splinter
    SyringeInHand = 5,   // the syringe is dragged into the risen bottle
    TapSyringe = 6,      // the filled syringe is tapped
    InjectorInHand = 7,  // the injector's tip is dragged onto the eye
    TweezersInHand = 8,  // the tweezers' tip is dragged onto the eye
    SplinterHeld = 9,    // the tweezers carry the splinter onto the tray
    PickSecondDrops = 10,
    TapLensToEnd = 11,   // the second drops are done
    StepBusy = 1000,     // a sequence runs or the level is over
  };
  // touchLock: who may touch. Touch start acts only while it is Free, touch move
  // and touch end only at InHand.
  enum Lock : int {
    Free = 0,
    InHand = 1,
    Buying = 2,     // a purchase runs (2 s)
    Returning = 3,  // a released tool flies back to its thumb
    Running = 1000,
  };

  // The batches of tools that come (1..6) and go (1..4).
  void toolIN(int n);
  void toolOUT(int n);
  // touchLock := Free.
  void touchmanage(float dt);
  // Drag hint n (1, 2, 3, 5, 6) and arrow hint n (1, 2, 3) on the hint layer.
  void handoneway(int n);
  void ArrowHand(int n);
  // A praise voice at random.
  void appreciate_sound(float dt);
  // A praise particle at random, left where the caller places it.
  void particleTouch();

  int getTouchLock() const { return touchLock.value(); }
  int getSecondDrops() const { return secondDrops; }

 protected:
  void touchStart(eng::Vec2 p) override;
  void touchMove(eng::Vec2 p) override;
  void touchEnd(eng::Vec2 p) override;
  // The lock stays in hand through the second after the tray's hit, while the
  // tweezers fly home on their own.
  bool toolInHand() const override { return touchLock.value() == InHand && stepNo != StepBusy; }
  // Tweezers let go of while they hold the splinter stay where they are, and
  // whichever finger moves next carries them on, also one already on the glass.
  bool waitsForAnyFinger() const override { return stepNo == SplinterHeld && touchLock.value() == InHand; }

 private:
  struct DragStep;
  struct TapStep;
  static const DragStep kDragSteps[];
  static const TapStep kTapSteps[];

  void buildScene(surgery::NodeBuilder& build);
  void startBlink();
  void stopBlink();
  // Frees touches after `seconds` unless a newer lock was taken meanwhile.
  void releaseTouchesAfter(float seconds);
  // A newer lock taken is what makes a call-back stale here.
  const surgery::Generation& retakes() const override { return touchLock.generation(); }
  void appreciateAfter(float seconds);
  // particleTouch, placed on `at`.
  void praiseAt(eng::Vec2 at);
  // The looped tool sounds and every other effect stop.
  void stopAllSounds();
  // The cap back on the drop bottle, its flight stopped.
  void resetCap();
  // The syringe's medicine bottle rises from below the screen (up) or sinks back,
  // in 0.3 s.
  void moveMedicineBottle(bool up);

  // touch start
  eng::Node* tapTarget(const TapStep& step) const;
  void pick(int n);
  void purchase(int n);
  void tapBottle();
  void tapLens();
  void tapSyringe();
  void tapBottleAgain();
  void LevelEnd();

  // touch move
  eng::Node* heldNode(const DragStep& step) const;
  eng::Node* targetNode(const DragStep& step) const;
  void hitDrops();
  void hitCut();
  void hitFill();
  void hitInjection();
  void hitSplinter();
  void hitTray();

  // touch end
  void releaseTool();
  void releaseInjector();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* eyeLiquid = nullptr;
  int firstArrowDone = 0;
  eng::Sprite* cutLine = nullptr;
  eng::Sprite* tipProbe = nullptr;
  eng::Sprite* background = nullptr;
  eng::Sprite* eyeBlink = nullptr;
  eng::Sprite* eyeSplinter = nullptr;
  eng::Sprite* eyeZone = nullptr;
  eng::Sprite* zoomEye = nullptr;
  eng::Sprite* cap = nullptr;
  eng::Sprite* drop = nullptr;
  eng::Sprite* dropper = nullptr;
  eng::Sprite* lensView = nullptr;
  eng::Sprite* bottleFront = nullptr;
  eng::Sprite* bottleBack = nullptr;
  eng::Sprite* bottleLiquid = nullptr;
  eng::Sprite* injector = nullptr;
  eng::Sprite* splinter = nullptr;
  eng::Sprite* tray = nullptr;
  eng::Sprite* heldSplinter = nullptr;
  eng::ParticleSystem* praiseParticle = nullptr;
  eng::ParticleSystem* endParticle = nullptr;

  // ---- state ----
  int secondDrops = 0;
  surgery::TouchGate touchLock;
  // "drop.mp3" while the drops fall and "Pen.mp3" while the cutter cuts.
  surgery::LoopedSound dropSound;
  surgery::LoopedSound penSound;
};
