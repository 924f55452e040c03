// The back spine surgery under test: the scene opened on its own with a chosen
// coin balance, and the level's moves as a player makes them, in order, so that
// a test can play up to any step and try something there.
#pragma once

#include <string>
#include <vector>

#include "services/coin_panal.h"
#include "surgeries/Back_Spine_View.h"
#include "surgery_support.h"

namespace backspine_test {

using eng::Vec2;
using surgery_test::kLeftRailSlot;

// The rail has three slots that the ten thumbs share in turn: thumbs 1, 4, 7 and 10 all give slot
// 0, as (10 - 1) % 3 is 0. A point therefore does not tell which tool is meant, and a test first
// waits until the thumb it wants is ready. n starts at 1.
inline Vec2 thumbAt(int n) { return kLeftRailSlot[(n - 1) % 3]; }
// Coins the three locked tools cost: the syringe, the wire tray, the closing tool.
inline constexpr int kAllTools = 750 + 100 + 750;
inline constexpr Vec2 kOverBottle{274, 250};
inline constexpr Vec2 kFilledSyringe{274, 372};
inline constexpr Vec2 kInjection{512, 483};
inline constexpr Vec2 kOverBowl{799, 250};
inline constexpr Vec2 kWetSwab{794, 349};
inline constexpr Vec2 kLine{515, 355};
inline constexpr Vec2 kWound{505, 358};
// Counted from 0, unlike the tables below: the first two taps open the wound and the last two
// close it, the second and the fourth at the same point.
inline constexpr Vec2 kKnob[4] = {{590, 150}, {665, 150}, {740, 150}, {665, 150}};
// Entry 0 is a blank in this and the next tables, so that an index equals the number in the node's
// name, as in trayAnchor1.
inline constexpr Vec2 kHole[9] = {{},         {476, 524}, {554, 518}, {463, 422}, {542, 411},
                                  {451, 310}, {537, 302}, {461, 189}, {546, 184}};
inline constexpr Vec2 kAnchor[9] = {{},         {759, 211}, {846, 168}, {926, 211}, {767, 140},
                                    {848, 97},  {928, 144}, {770, 76},  {928, 79}};
inline constexpr Vec2 kWire[3] = {{}, {856, 189}, {858, 81}};
inline constexpr Vec2 kWirePlace[3] = {{}, {468, 364}, {545, 355}};
inline constexpr Vec2 kScrew[9] = {{},         {753, 198}, {840, 195}, {936, 199}, {799, 111},
                                   {884, 111}, {965, 117}, {756, 52},  {845, 55}};
inline constexpr Vec2 kFirstStitch{514, 566};
// The drill's tip is 120 left of the finger, the driver's 75 left and 55 below.
inline Vec2 drillOn(int h) { return kHole[h] + Vec2(120, 0); }
inline Vec2 driverOn(int s) { return kHole[s] + Vec2(75, 85); }
// Over the patient but on no target of any tool.
inline constexpr Vec2 kOffTarget{300, 650};

class BackSpineTest : public surgery_test::SurgeryTest {
 protected:
  // Must run before any other helper, since they all go through spine. The hud is read from its
  // global only after openLevel, when the new scene has been built.
  void open(int coins = kAllTools) {
    openLevel(spine, Back_Spine_View::createScene(), coins);
    hud = coin_Back_Spine_View;
  }
  // The thumb's opacity doubles as the tool's state: 255 is ready on the rail, 254 in hand, 253
  // the syringe once it has reached the bottle, and 250 a tool at work on its target or finished.
  int code(int n) const { return spine->thumbOf(n)->getOpacity(); }
  eng::Node* node(const std::string& name) const { return spine->getChildByName(name); }
  int opacityOf(const std::string& name) const { return node(name)->getOpacity(); }
  void waitReady(int n, double seconds = 10) {
    waitFor([this, n] { return code(n) == 255; }, seconds, "thumb " + std::to_string(n) + " ready");
  }
  // Waits for thumb n to be lit, then for touches to be free.
  void waitFree(double seconds = 10) {
    waitFor([this] { return spine->getTouchLock() == 0; }, seconds, "touches free");
  }
  // Leaves the finger down, so that the caller can look at the state before it lets go with up().
  void pickAndDrag(int n, Vec2 to) {
    down(thumbAt(n));
    // The bottle and the bowl rise under the syringe and the swab in 0.3 s.
    stepSeconds(0.4);
    move(Vec2(300, 300));
    move(to);
  }
  void buy(int n) {
    waitReady(n);
    waitFree();
    tap(thumbAt(n));
    stepSeconds(2.1);
  }

  // The level in playing order. The names are keys: playUntil, skipStage and the purchase cases
  // find a stage by its exact text, so a renamed stage must be renamed there too. The steps read
  // spine when they run, not when the list is made.
  std::vector<Stage> stages() override {
    return {
        {"syringe: buy", [this] { buy(1); }},
        {"syringe: fill",
         [this] {
           waitFree();
           pickAndDrag(1, kOverBottle);
           up(kOverBottle);
           // The next stage presses the filled syringe without waiting for the lock, so this one
           // has to outlast the 2.1 s for which touches stay shut after the fill.
           stepSeconds(2.2);
         }},
        {"syringe: inject",
         [this] {
           down(kFilledSyringe);
           move(kInjection);
           up(kInjection);
         }},
        {"swab: dip",
         [this] {
           waitReady(2);
           waitFree();
           pickAndDrag(2, kOverBowl);
           up(kOverBowl);
           stepSeconds(1.4);
         }},
        {"swab: rub",
         [this] {
           down(kWetSwab);
           // 245 is the exact number of contacts the rub needs: four sweeps of 50 moves and one of
           // 45.
           for (int i = 0; i < 245; ++i) move(kWetSwab + Vec2(float(-(i % 50)), 0));
           up(kWetSwab);
         }},
        {"marker",
         [this] {
           waitReady(3);
           waitFree();
           pickAndDrag(3, kLine);
           up(kLine);
         }},
        {"scalpel",
         [this] {
           waitReady(4, 10);
           waitFree();
           pickAndDrag(4, kLine);
           up(kLine);
         }},
        {"clamp",
         [this] {
           waitReady(5);
           waitFree();
           pickAndDrag(5, kWound);
           up(kWound);
         }},
        {"open: taps",
         [this] {
           waitFree();
           tap(kKnob[0]);
           waitFree();
           tap(kKnob[1]);
         }},
        {"drill",
         [this] {
           waitReady(6);
           waitFree();
           down(thumbAt(6));
           for (int h = 1; h <= 8; ++h) {
             // The drill stays under the same finger for all eight holes. While it turns its thumb
             // is at 250, so the next move waits for 254; the turn is over within 1.1 s.
             if (h > 1) waitFor([this] { return code(6) == 254; }, 1.2, "drill back in hand");
             move(drillOn(h));
           }
           up(drillOn(8));
         }},
        {"anchors",
         [this] {
           waitFree(4);
           for (int a = 1; a <= 8; ++a) {
             waitFree();
             carry(kAnchor[a], kHole[a]);
           }
         }},
        {"wire tray: buy", [this] { buy(7); }},
        {"wire tray: tap",
         [this] {
           waitFree();
           tap(thumbAt(7));
         }},
        {"wires",
         [this] {
           for (int w = 1; w <= 2; ++w) {
             waitFree();
             carry(kWire[w], kWirePlace[w]);
           }
         }},
        {"screws",
         [this] {
           for (int s = 1; s <= 8; ++s) {
             waitFree();
             carry(kScrew[s], kHole[s]);
           }
         }},
        {"driver",
         [this] {
           waitReady(8);
           waitFree();
           down(thumbAt(8));
           // The order matters here: the driver passes over screws 5 to 8 until the first four are
           // in.
           for (int s = 1; s <= 8; ++s) {
             if (s > 1) waitFor([this] { return code(8) == 254; }, 2.2, "driver back in hand");
             move(driverOn(s));
           }
           up(driverOn(8));
         }},
        {"close: taps",
         [this] {
           waitFree();
           tap(kKnob[2]);
           waitFree();
           tap(kKnob[3]);
         }},
        {"needle",
         [this] {
           waitReady(9);
           waitFree();
           // One drag to the first stitch is all the player does; the needle needs no move for the
           // other stitches.
           pickAndDrag(9, kFirstStitch);
           up(kFirstStitch);
         }},
        {"closing tool: buy", [this] { buy(10); }},
        {"closing tool",
         [this] {
           waitFree();
           pickAndDrag(10, kLine);
           up(kLine);
         }},
    };
  }

  std::string stateText() const override {
    return "stepNo " + std::to_string(spine->getStepNo()) + ", touchLock " +
           std::to_string(spine->getTouchLock()) + ", placeCount " + std::to_string(spine->getPlaceCount());
  }

  // Both are null until open() has run.
  Back_Spine_View* spine = nullptr;
  coin_panal* hud = nullptr;
};

}  // namespace backspine_test
