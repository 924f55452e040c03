// The thumb-chain scenes (brain, liver, skin, finger): tool thumbs slide in on a
// rail at one edge of the screen in pages of up to three, one `touchState` is both
// the touch lock and the sub-step, the call-backs that end each tool light the
// next thumb, and `moneyReset` copies the stored coins into the HUD every 0.1 s.
//
// ThumbChainScene holds what these scenes share beyond SurgeryScene (the tray's
// tables, touches, loops, lighting a thumb, purchase, the level end): the thumb
// rail, the probe and the target marks, the ProgressPanel of the rubs, and the
// moves every operation repeats (page slides, pick, purchase, the flight home of
// a released tool, rub contacts, the scene's pop-up). Each scene keeps its own
// names, numbers and order of tests and calls these with its values.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "eng/scene.h"
#include "surgeries/surgery_common.h"

namespace surgery {

// One tool of the tray, in thumb order.
struct TrayTool {
  // Coins the tool costs; 0 for a free tool. A priced tool starts locked on every
  // visit; its label shows this price and the purchase charges it.
  int price = 0;
  // Local z-order of its thumb.
  int thumbZ = 0;
};

// Where a UseTool lies until its thumb is picked, and how it is turned.
struct UseToolSpot {
  eng::Vec2 pos;
  float rotation = 0;
  float scale = 1;
  eng::Vec2 anchor{0.5f, 0.5f};
  int z = 0;
};

// Names a piece that was made (tests and scripts find it by this name).
inline void named(eng::Node* node, const std::string& name) {
  if (node) node->setName(name);
}

// Where the thumbs stand and how a page moves.
struct ThumbRail {
  // x of a thumb while its page is off screen; a page comes in by `slideIn`.
  float parkedX;
  float slideIn;
  // Easing of a leaving page's move (arriving pages always ease back-out).
  bool leaveBackIn = false;
};

// The ProgressPanel: back picture, ring, number and "%" sign, parked off screen
// until a rub brings it up.
struct ProgressPanel {
  eng::Sprite* progressBack = nullptr;
  eng::ProgressTimer* progressRing = nullptr;
  eng::Label* progressLabel = nullptr;
  eng::Label* percentLabel = nullptr;
};

class ThumbChainScene : public SurgeryScene {
 public:
  // touchState values every thumb-chain scene gives the same meaning.
  static constexpr int kFree = 0;    // a ready thumb may be picked or bought
  static constexpr int kInHand = 1;  // creation, or a tool taken from its thumb
  // A purchase runs (2 s); no drag, tap or release of any scene reads it.
  static constexpr int kBuying = -1;

  // touchState := 0: touches are free again.
  void touchmanage(float dt);

  // Scheduled sounds of a tool or tray that comes in or goes back.
  void ToolCome_Sound(float dt);
  void ToolBack_Sound(float dt);

  // What a player or a test can see of the chain.
  int getTouchState() const { return touchState.value(); }

 protected:
  ThumbChainScene() = default;
  ~ThumbChainScene() override;

  // ---- construction ----
  // The start every scene's init shares: the hint layer (z 20) and the HUD (z 51)
  // through makeServices, the icon advertisement hidden, then, when both were
  // made, the sounds of the level's end loaded before they are wanted. False when
  // either could not be made.
  bool openServices(Hand_Indication*& handGlobal, coin_panal*& coinGlobal, NodeBuilder& build);
  // Lock flags, the glow, the thumbs ("%d" in `thumbImage` is the tool number) at
  // opacity ThumbUnlit on the parked rail, the locks of priced tools, and a price
  // tag and label on every thumb (shown only on the priced ones).
  void buildTray(NodeBuilder& build, std::span<const TrayTool> tools, const std::string& thumbImage,
                 const ThumbRail& rail, int glowZ);
  // The UseTool of tool n: `image` at `pos`, hidden until its thumb is picked.
  eng::Sprite* addUseTool(NodeBuilder& build, int n, const std::string& image, eng::Vec2 pos,
                          int z = 0);
  // The UseTools of every tool, in thumb order ("%d" in `image` is the tool number).
  void addUseTools(NodeBuilder& build, std::span<const UseToolSpot> spots, const std::string& image);
  // The TipProbe ("CloseNormal.png", x 3, y 6, invisible, z 30).
  void buildProbe(NodeBuilder& build, eng::Vec2 pos);
  // TargetMark 1.. at the given places, invisible.
  void buildMarks(NodeBuilder& build, std::initializer_list<eng::Vec2> places, float scale);
  // The ProgressPanel with its number "0" and "%" labels, hidden, z 20.
  void buildProgressPanel(NodeBuilder& build, eng::Vec2 backPos, eng::Vec2 numberPos,
                          eng::Vec2 percentPos);
  // The touch listener (start, move and end to the scene's handlers; touches are
  // not swallowed) and a key listener whose release does nothing. Only the finger
  // whose touch start took something into the hand moves or releases it; a
  // cancelled touch releases like an ended one.
  void listenForTouches() { SurgeryScene::listenForTouches(false); }

  // ---- the scene's handlers, given the touch point in the layer's space ----
  virtual void touchStart(eng::Vec2 p) = 0;
  virtual void touchMove(eng::Vec2 p) = 0;
  virtual void touchEnd(eng::Vec2 p) = 0;

  // ---- touch lock ----
  // Frees touches after `seconds` unless a newer lock was taken meanwhile.
  void releaseTouchesAfter(float seconds);
  // Whether one of a scene's drag steps applies now (touchState is its `state`
  // and, when it names a `thumb`, that thumb shows its `code`): a tool or piece
  // is in the hand exactly while touch move would drag it.
  template <class Steps>
  bool dragStepApplies(const Steps& steps) const {
    for (const auto& step : steps) {
      if (touchState.value() == step.state && (!step.thumb || thumbIs(toolThumb[step.thumb], step.code))) {
        return true;
      }
    }
    return false;
  }

  // ---- tray ----
  // lightThumb(n) at `seconds`.
  void lightThumbAt(float seconds, int n);
  // A page change at `seconds`: thumbs first..last leave (out) or arrive (in),
  // each after (k - 1) x 0.3 s, k the tool number, with "woosh.mp3".
  void slidePage(float seconds, int first, int last, bool in);
  // The same page change started in this frame.
  void slidePageNow(int first, int last, bool in);
  // The end of the opening: at `seconds` thumb 1 is lit, the arrow points at
  // `arrow` and touches are free in the same frame (the light first); the HUD's
  // coins follow the stored ones from now on.
  void openFirstThumb(float seconds, eng::Vec2 arrow);
  // The ready thumb under p, or 0: the thumbs are tested in order and the first
  // ready one whose box holds p answers. A thumb that is not lit answers nothing.
  int readyThumbAt(eng::Vec2 p) const;
  // Takes tool n out of its thumb (SurgeryScene's takeFromThumb) and shows its
  // UseTool.
  void takeFromThumb(int n);
  // Pick of tool n: "button_touch.mp3", touchState 1, toolNo n, the hint hand
  // hidden, homePos the thumb's position, the tool taken, the thumb ThumbInHand.
  void pickTool(int n);
  // Purchase of locked tool n (the thumb stays ready, so the next touch picks it).
  void buyTool(int n);
  // A touch on thumb n: a locked tool is bought, any other picked, followed by
  // the scene's own pickExtras.
  void buyOrPick(int n);
  // What a scene does beyond pickTool when tool n is picked from its thumb.
  virtual void pickExtras(int) {}
  // The ToolReturn of a picked tool: the thumb ready again, the tool flies to
  // homePos, the glow and the thumb's picture come back at 0.5 s, touches free
  // at 0.6 s.
  void returnTool(int n);
  // A tool in its second phase released off target goes back onto its thumb to
  // wait for its tap again: touchState := `waitState`, the thumb at ThumbStage2.
  void putBackForTap(int n, int waitState);
  // The tap that takes tool n again from where it waits for its second phase:
  // the thumb at ThumbStage3, touchState := `state`, the hint hand hidden and
  // "button_touch.mp3".
  void tapForSecondPhase(int n, int state);

  // ---- steps ----
  // The start of a hit: touchState := `state`, thumb `thumb` (none when 0) at
  // opacity `code`, "pop_up_open.mp3" and the probe parked.
  void hitStart(int state, int thumb, int code);
  // Moves `held` to the touch point and the probe to p + offset (scaled when
  // `probeScale` > 0); true when the probe meets `target`.
  bool probeMeets(eng::Node* held, eng::Vec2 p, eng::Vec2 offset, float probeScale,
                  eng::Node* target);
  // The same against targetMark first..last; the index of the mark met, or 0.
  int probeMeetsMark(eng::Node* held, eng::Vec2 p, eng::Vec2 offset, float probeScale, int first,
                     int last);
  // The first of targetMark first..last whose box meets `box`'s, or 0.
  int markMetBy(const eng::Node* box, int first, int last) const;
  // A rub over targetMark first..last: the frame runs once more for each mark
  // in turn while `still()` holds, and `count(i)` runs for every mark i that the
  // probe meets, so one move over two marks counts twice.
  template <class Still, class Count>
  void rubOverMarks(eng::Node* held, eng::Vec2 p, eng::Vec2 offset, float probeScale, int first,
                    int last, Still still, Count count) {
    for (int i = first; i <= last && still(); ++i) {
      if (probeMeetsMark(held, p, offset, probeScale, i, i) != 0) count(i);
    }
  }
  // A tool used once per target (one pick per spot). After a hit that is not its
  // last, the glow comes back to its thumb at `glowAt` and, at `readyAt`, touches
  // are free with the thumb ready for the next pick. After the last hit neither
  // happens: a finished tool's thumb is never ready again, not even for a frame.
  void repeatToolTail(int n, bool last, float glowAt, float readyAt);
  // The probe parked so that the same move cannot hit again.
  void parkProbe();
  // A mark that has counted goes away for good.
  void retireMark(int i);
  // targetMark i := pos (design units), with a scale when `scale` > 0.
  void placeMark(int i, eng::Vec2 pos, float scale = 0.f);
  // One contact of a rub: the number shows the percentage before it, `revealed`'s
  // opacity changes by `opacityStep`, the loop resumes and the ring rises by 1.
  // True when this contact completes the rub (the ring at 97 to 99 %).
  bool rubContact(eng::Node* revealed, int opacityStep, LoopedSound& loop);
  // The end of a rub: "100", the ring full, the panel sinking away by 500 (the
  // labels come back to their raised place hidden).
  void finishRub();
  // The splash of a tool dipped in its bottle: "splash_on_water.mp3" and the
  // yellow splash at `at` (left out when it cannot be made).
  void splashAt(eng::Vec2 at);
  // What follows the dip of tool n into its bottle: at 1 s it is wet (its
  // picture "iodin_scissor_2vek.png") with the splash at `splash`, at 2 s it
  // stands upright over the bottle (z 4), at 3 s arrow 2 points at `arrow`
  // and at 3.1 s touchState := `waitState` (the tap that takes it again).
  void wetToolTail(int n, eng::Vec2 splash, eng::Vec2 arrow, int waitState);
  // The filled tool n taken again from beside its bottle: "oh_no_Short.mp3",
  // the tool over the patient (z 2), the bottle's parts sinking away, the tool
  // in hand with homePos where it lay.
  void retakeFilled(int n, std::initializer_list<eng::Node*> bottle);
  // The dipped tool n is taken again for its rub: the bowl sinks, the rub panel
  // comes up at its three points and the rub's loop starts.
  void retakeForRub(int n, std::initializer_list<eng::Node*> bowl, eng::Vec2 backPos,
                    eng::Vec2 numberPos, eng::Vec2 percentPos, LoopedSound& rubLoop);
  // `nodes` (a bottle's parts) rise to `to` in 0.5 s and arrow 2 points at `arrow`.
  void bringUp(std::initializer_list<eng::Node*> nodes, eng::Vec2 to, eng::Vec2 arrow);
  // A released tool's bottle or bowl goes back down with it: at 0.5 s arrow 1
  // points at `arrow` (the thumb to take it from again), and `nodes` (its parts)
  // move to `to` over 0.5 s.
  void bringDown(std::initializer_list<eng::Node*> nodes, eng::Vec2 to, eng::Vec2 arrow);
  // The ProgressPanel stands at `backPos` with its number and "%" sign shown.
  void showPanelAt(eng::Vec2 backPos);
  // `nodes` sink by 500 with "woosh.mp3" (a bottle that has served leaves).
  void sinkAway(std::initializer_list<eng::Node*> nodes);
  // The end of the iodine rub with tool n: finishRub, `stain` full and fading
  // with `dot`, arrow 1 hidden, touchState := `state`, `loop` stopped, the probe
  // parked and the tool flying home onto its thumb.
  void endStainRub(int n, eng::Node* stain, eng::Node* dot, int state, LoopedSound& loop);
  // The panel comes up to its raised place after `delay`, over `seconds`.
  void raiseProgressPanel(float delay, float seconds, eng::Vec2 backPos, eng::Vec2 numberPos,
                          eng::Vec2 percentPos);
  // The same, with the number and the "%" sign shown at once.
  void raiseProgressPanelShown(float delay, float seconds, eng::Vec2 backPos, eng::Vec2 numberPos,
                               eng::Vec2 percentPos);

  // ---- the scene's own pop-up ----
  // A touch on the close or the shop button of the scene's pop-up (built at
  // scale 0; nothing in the level opens it). Close frees TimerManage and scales
  // the pop-up away with "close_popup.mp3"; shop closes it at once and pushes
  // the coin shop. Touches are free again 0.5 s later. `p` is in the layer's space.
  void touchScenePopup(eng::Layer* popup, eng::Node* close, eng::Node* shop, eng::Vec2 p);

  // ---- shared state (the scenes' own names) ----
  TouchGate touchState;
  eng::Sprite* tipProbe = nullptr;
  // 1-based (element 0 unused).
  std::vector<eng::Sprite*> targetMark;
  ProgressPanel panel;
  eng::ParticleSystem* splashParticle = nullptr;

 private:
  void fingerDown(eng::Vec2 p) override;
  void fingerMoved(eng::Vec2 p) override { touchMove(p); }
  void fingerUp(eng::Vec2 p) override { touchEnd(p); }

  ThumbRail rail_{};
};

}  // namespace surgery
