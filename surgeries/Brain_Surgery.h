// Level 1: the brain surgery of a man whose brain was harmed by poisonous air.
// Eleven tools slide in from the left edge in pages of three (1-3, 4-6, 7-9,
// 10-11): syringe, iodine swab, marker pen, scalpel, skin lifter, bone saw, spray
// machine, laser, screwdriver, needle and plaster, with the plate, four screws
// and the stitch patch laid by hand from the tray. The syringe, the laser and the
// screwdriver are locked on every visit and bought with coins.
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

class Brain_Surgery : public surgery::ThumbChainScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Brain_Surgery() = default;
  ~Brain_Surgery() override;
  bool init() override;

  // touchState values of this scene beyond kFree and kInHand.
  enum State : int {
    Hit = 2,              // a drag reached its target; the step's sequence runs
    WaitTap = 3,          // the tool lies in the scene and waits for a tap on it
    // The spray, laser or screwdriver has made its last spot and its thumb is
    // done (ThumbStage3): a plain lock while the next tool comes. It is stored as
    // 3 too, and no tap answers it: every tap wants its thumb at ThumbStage2.
    ToolDone = 3,
    SecondPhase = 4,      // the tapped tool is dragged again, or the tap's sequence runs
    WaitSecondTap = 5,    // waits for the second tap, or a second drag's sequence runs
    SecondTapRuns = 6,
    WaitBonePiece = 7,    // the cut bone piece waits for a tap
    WaitPlate = 300,
    PlateInHand = 301,
    PlateLaid = 302,
    WaitScrew = 303,
    ScrewInHand = 304,
    ScrewSet = 305,
    LastScrewSet = 306,
    ScrewFliesBack = 3030,
    WaitStitchPatch = 600,
    StitchPatchInHand = 601,
    StitchPatchLaid = 602,
    OperationOver = 3300,
  };

  // Scheduled sounds and the needle's wiggle.
  void Screw_Sound(float dt);
  void Pen_Sound(float dt);
  void Cutter_Sound(float dt);
  void Laser_Sound(float dt);
  void Touchwood_Sound(float dt);
  void Soy_Rotate(float dt);

 protected:
  void touchStart(eng::Vec2 p) override;
  void touchMove(eng::Vec2 p) override;
  void touchEnd(eng::Vec2 p) override;
  bool toolInHand() const override;

 private:
  struct TapBranch;
  struct DragStep;
  static const TapBranch kTaps[];
  static const DragStep kDragSteps[];

  void buildScene(surgery::NodeBuilder& build);
  void startPlay();

  // touch start
  void pickExtras(int n) override;
  eng::Node* tapTarget(const TapBranch& branch, eng::Vec2 p);
  int freeScrewAt(eng::Vec2 p) const;
  void tapSyringe();
  void tapIodineSwab();
  void tapMarkerFirst();
  void tapMarkerSecond();
  void tapScalpelFirst();
  void tapScalpelSecond();
  void tapSkinLifter();
  void tapBoneSawFirst();
  void tapBoneSawSecond();
  void tapBonePiece();
  void tapPlate();
  void tapScrew();
  void tapStitchPatch();
  void tapNeedleFirst();
  void tapNeedleSecond();

  // touch move
  eng::Node* heldBy(const DragStep& step) const;
  int screwMeetsHole(eng::Vec2 p);
  void hitSyringeFill(int mark);
  void hitSyringeInject(int mark);
  void hitIodineDip(int mark);
  void rubIodine(int mark);
  void hitMarker(int mark);
  void hitScalpel(int mark);
  void hitSkinLifterLift(int mark);
  void hitSkinLifterLay(int mark);
  void hitBoneSaw(int mark);
  void hitSpray(int mark);
  void hitLaser(int mark);
  void hitPlate(int mark);
  void hitScrew(int mark);
  void hitScrewdriver(int mark);
  void hitStitchPatch(int mark);
  void hitNeedle(int mark);
  void hitPlaster(int mark);
  // The marker's, scalpel's and needle's first tap: the tool runs its path while
  // its line fills to 70 %, then waits for the second tap.
  void firstStroke(int n, std::initializer_list<eng::Vec2> path, eng::Vec2 lastSpot, float turn,
                   eng::ProgressTimer* line);
  // Their second tap: the tool finishes the line and flies back to its thumb.
  void secondStroke(int n, std::initializer_list<eng::Vec2> path, eng::ProgressTimer* line);
  // The step particle on the head, where the marker line lies.
  void stepParticle();

  // touch end
  void releaseTool();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* background = nullptr;
  eng::Sprite* patientBody = nullptr;
  eng::Sprite* popupPanel = nullptr;
  eng::Sprite* popupClose = nullptr;
  eng::Sprite* popupShop = nullptr;
  eng::Sprite* medicineBottle = nullptr;
  eng::Sprite* medicineBottleTop = nullptr;
  eng::Sprite* redDot = nullptr;
  eng::Sprite* iodineBack = nullptr;
  eng::Sprite* iodineFront = nullptr;
  eng::Sprite* iodineStain = nullptr;
  eng::Sprite* tray = nullptr;
  eng::Sprite* skinFlap = nullptr;
  eng::Sprite* bonePiece = nullptr;
  eng::Sprite* boneCutLine = nullptr;
  eng::Sprite* openBrain = nullptr;
  std::array<eng::Sprite*, 6> laserSpot{};  // 1..5
  std::array<eng::Sprite*, 6> sprayDrop{};  // 1..5
  eng::Sprite* laserFlash = nullptr;
  eng::Sprite* plate = nullptr;
  std::array<eng::Sprite*, 5> plateHole{};  // 1..4
  std::array<eng::Sprite*, 5> screw{};      // 1..4
  eng::Sprite* stitchSkin = nullptr;
  eng::Sprite* plaster = nullptr;
  eng::Layer* scenePopup = nullptr;
  eng::ParticleSystem* creamParticle = nullptr;
  eng::ParticleSystem* sprayParticle = nullptr;
  eng::ProgressTimer* markerLine = nullptr;
  eng::ProgressTimer* markerTrace = nullptr;
  eng::ProgressTimer* scalpelCut = nullptr;
  eng::ProgressTimer* stitchLine = nullptr;

  // ---- state ----
  int screwNo = 0;
  int sprayCount = 0;
  int laserCount = 0;
  int screwCount = 0;
  // The hole (1..4) each screw was set into, 0 while it is on the tray.
  std::array<int, 5> screwHole{};
  // "rubbing_soap.mp3" of the iodine rub and "cutter_1.mp3" of the bone saw.
  surgery::LoopedSound iodineSound;
  surgery::LoopedSound sawSound;
};
