// Level 4: the burnt-skin surgery. A burnt hand is disinfected, its blister
// opened, the wound cleaned, the burnt skin taken off, creamed, bandaged and
// plastered. Six tools slide in from the right edge in two pages of three: the
// iodine swab (dipped in a bottle that rises from below, tapped once wet, then
// rubbed over three spots), the blister scissors, the cleaning swab, the
// tweezers (three burnt parts carried to a tray one by one), the cream and the
// plaster. Between the cream and the plaster the tray brings a bandage, tapped
// and dragged onto the wound. The cream and the plaster are locked on every
// visit and bought with coins.
#pragma once

#include <array>

#include "eng/scene.h"
#include "surgeries/thumb_chain.h"

namespace eng {
class ParticleSystem;
class Scene;
class Sprite;
}  // namespace eng

class Skin_Surgery : public surgery::ThumbChainScene {
 public:
  // The level table's factory: a new scene holding one initialised layer (none
  // when the initialisation fails).
  static eng::Scene* createScene();

  Skin_Surgery() = default;
  ~Skin_Surgery() override;
  bool init() override;

  // touchState values of this scene beyond kFree and kInHand.
  enum State : int {
    Hit = 2,             // a step reached its target; its sequence runs
    WaitSwabTap = 3,     // the wet swab waits for a tap
    // A short lock after the last burnt part, stored as 3 too; no tap answers
    // it, as the swab's thumb is no longer at ThumbStage2.
    PartsDone = 3,
    IodineRub = 4,       // the tapped swab is rubbed over the wound
    RubEnded = 5,        // a rub has just ended
    NextComes = 6,       // the next tool is being lit or the pages change
    BandageWaits = 300,  // the bandage lies on the tray for its tap
    BandageInHand = 301,
    BandageLanded = 302,
    BandageSettles = 303,
    LevelOver = 3300,    // nothing is accepted any more
  };

  // Burnt parts the tweezers have taken so far; 5 once all three lie on the tray.
  int takenBurntParts() const { return tweezerCount; }

  // Scheduled sounds.
  void Touchwood_Sound(float dt);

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
  void tapWetSwab();
  void liftBandage();

  // ---- touch move ----
  bool stepMeets(const DragStep& step, eng::Vec2 p, int& mark);
  void stepHit(int thumb, int code);
  void dipSwab(int mark);
  void rubIodine(int mark);
  void openBlister(int mark);
  void rubClean(int mark);
  void takeBurntPart(int mark);
  void rubCream(int mark);
  void layBandage(int mark);
  void layPlaster(int mark);
  // The ProgressPanel leaves to the left once a rub is full; its number shows
  // "0" again 3 s later.
  void panelLeaves();
  // The rub's spots, or the burnt parts, as target marks 1 to 3.
  void placeMarks(const std::array<eng::Vec2, 3>& at, float scale);

  // ---- touch end ----
  void releaseTool();
  void interruptIodineRub();
  void returnBandage();

  // ---- nodes (the scene's own names) ----
  eng::Sprite* backdrop = nullptr;
  eng::Sprite* patientHand = nullptr;
  eng::Sprite* burnTray = nullptr;
  std::array<eng::Sprite*, 4> trayPart{};   // 1..3, the burnt parts on the tray
  eng::Sprite* healedSkin = nullptr;
  eng::Sprite* burntSkin = nullptr;
  eng::Sprite* creamLayer = nullptr;
  eng::Sprite* bandage = nullptr;
  eng::Sprite* plaster = nullptr;
  std::array<eng::Sprite*, 4> burntPart{};  // 1..3, on the wound
  eng::Sprite* iodineWound = nullptr;
  eng::Sprite* blister = nullptr;
  eng::Sprite* pusLiquid = nullptr;
  eng::Sprite* handCloth = nullptr;
  eng::Sprite* iodineLayer = nullptr;
  eng::Sprite* bottleBack = nullptr;
  eng::Sprite* bottleFront = nullptr;

  int tweezerCount = 0;
  // "rubbing_soap.mp3" of the three rubs: started paused when the tool is taken,
  // heard from the first stroke that counts.
  surgery::LoopedSound iodineRubSound;
  surgery::LoopedSound cleanRubSound;
  surgery::LoopedSound creamRubSound;
};
