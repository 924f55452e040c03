// Level 16: the finger surgery of a patient with a broken finger bone. Eight
// tools slide in from the left edge in pages (1-3, 4-6, 7-8): syringe, iodine
// forceps, marker, blade, clamp, drill, screwdriver and needle. The clamp is
// tapped to open the wound; after the drill's two holes a tray brings a bone
// plate and two screws that the player lays over the holes by hand; once the
// screws are tightened a tap on the wound closes it and the needle stitches the
// cut. The syringe and the screwdriver are locked on every visit and bought with
// coins.
#pragma once

#include <array>

#include "eng/scene.h"
#include "surgeries/thumb_chain.h"

namespace eng {
class ParticleSystem;
class ProgressTimer;
class Scene;
class Sprite;
}  // namespace eng

class Finger_Surgery : public surgery::ThumbChainScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Finger_Surgery() = default;
  ~Finger_Surgery() override;
  bool init() override;

  // touchState values of this scene beyond kFree and kInHand. Some values mean
  // two things, told apart by the thumbs' codes.
  enum State : int {
    Hit = 2,            // a drag reached its target; the step's sequence runs
    // Three meanings share the stored 3 and two share 4. Where the scene reads
    // them, the thumbs of the syringe and the forceps tell them apart: at
    // ThumbStage2 only in WaitTap, at ThumbStage3 only in SecondPhase.
    WaitTap = 3,        // the filled syringe or the dipped forceps wait for a tap where they lie
    HolesDone = 3,      // both holes are drilled; the tray is coming
    ScrewsTight = 3,    // both screws are tightened; the wound is about to wait
    SecondPhase = 4,    // the tapped syringe or forceps are dragged again
    WoundOpens = 4,     // the clamp's opening tap runs
    SecondRuns = 5,     // the injection or the end of the rub runs
    ClampSet = 200,     // the clamp sits on the cut and waits for the opening tap
    WaitPlate = 300,
    PlateInHand = 301,
    PlatePlaced = 302,
    WaitScrew = 303,
    ScrewInHand = 304,
    ScrewPlaced = 305,
    ScrewsPlaced = 306,
    WaitClosing = 555,  // the wound waits for the tap that closes it
    Closing = 556,
  };

  // A screw's opacity is its state, as a thumb's is.
  static constexpr int kScrewOnTray = 255;
  static constexpr int kScrewInHole = 250;
  static constexpr int kScrewToTighten = 249;
  static constexpr int kScrewTight = 248;

  // Scheduled sounds and the needle's wiggle.
  void Screw_Sound(float dt);
  void Pen_Sound(float dt);
  void Cutter_Sound(float dt);
  void Touchwood_Sound(float dt);
  void Soy_Rotate(float dt);

 protected:
  void touchStart(eng::Vec2 p) override;
  void touchMove(eng::Vec2 p) override;
  void touchEnd(eng::Vec2 p) override;
  bool toolInHand() const override;

 private:
  struct DragStep;
  static const DragStep kDragSteps[];

  void buildScene(surgery::NodeBuilder& build);
  void startPlay();

  // ---- touch start ----
  void touchTray(eng::Vec2 p);
  void pickExtras(int n) override;
  void tapSyringe();
  void tapForceps();
  void openWound();
  void takePlate();
  void takeScrewAt(eng::Vec2 p);
  void closeWound();

  // ---- touch move ----
  bool stepMeets(const DragStep& step, eng::Vec2 p, int& mark);
  void hitSyringeFill(int mark);
  void hitInjection(int mark);
  void hitIodineDip(int mark);
  void rubIodine(int mark);
  void hitMarker(int mark);
  void hitBlade(int mark);
  void hitClamp(int mark);
  void hitDrill(int hole);
  void hitPlate(int mark);
  void hitScrew(int hole);
  void hitScrewdriver(int screw);
  void hitNeedle(int mark);
  // A tool used once per spot (the drill, the screwdriver): at `seconds` touches
  // are free and its thumb is ready for the next spot; the glow stays away.
  void readyAgainAt(float seconds, int n);
  void levelEnd();

  // ---- touch end ----
  void releaseTool();
  void giveUpSyringe();
  void interruptIodineRub();
  void returnPlate();
  void returnScrew();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* finger = nullptr;
  eng::Sprite* wound = nullptr;
  std::array<eng::Sprite*, 3> holes{};  // 1..2
  eng::ProgressTimer* guideLine = nullptr;
  eng::ProgressTimer* drawnLine = nullptr;
  eng::ProgressTimer* cutLine = nullptr;
  eng::ProgressTimer* stitchLine = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* bottle = nullptr;
  eng::Sprite* bottleTop = nullptr;
  eng::Sprite* bowlBack = nullptr;
  eng::Sprite* bowlFront = nullptr;
  eng::Sprite* tray = nullptr;
  eng::Sprite* plate = nullptr;
  std::array<eng::Sprite*, 3> screws{};  // 1..2

  // ---- the operation's counters ----
  int screwNo = 0;          // the screw in hand (1..2)
  int holesDrilled = 0;     // 5 once the second hole's follow-up has run
  int screwsTightened = 0;  // 5 once the second screw's follow-up has run
  // "rubbing_soap.mp3" of the iodine rub: started paused at the forceps' tap,
  // heard while the forceps touch the finger.
  surgery::LoopedSound soapLoop;
};
