// The hand scene's own rules where they are easy to get wrong: touches held back
// while a purchase or a step runs, one touch or move acting on one screw or hole
// only, a laid screw never taken again, the tweezers carried on by the next finger
// after a lift during the grip, a finger resting on the glass after its step
// neither holding back touches nor losing the tweezers it grips to another
// finger, the clamp's taps, the sewing loop falling silent under a pushed scene,
// and the level end paying once.
#include "hand_support.h"

namespace hand_test {
namespace {

TEST_F(HandTest, NothingIsTakenWhileAPurchaseOrAStepRuns) {
  open();
  // Thumb 1 is lit at 1.7 s, during the purchase's 2 s.
  stepSeconds(1.2);
  tap(thumbAt(1));
  waitCode(1, 255, 1);
  down(thumbAt(1));
  EXPECT_EQ(code(1), 255);
  up(thumbAt(1));
  playUntil("clamp");
  // The scalpel's sequence lights the clamp at 4 s and frees touches 0.5 s later.
  waitCode(5, 255, 6);
  EXPECT_EQ(lock(), 2);
  down(thumbAt(5));
  EXPECT_EQ(code(5), 255);
  up(thumbAt(5));
  waitReady(5, 1);
  EXPECT_FALSE(HasFailure());
}

TEST_F(HandTest, ClampOpensOnlyOnItsTapsInOrder) {
  open();
  playUntil("clamp: opening taps");
  EXPECT_EQ(hand->getClampMode(), 1);
  // A tap beside the clamp does nothing; on it, the wound opens half way.
  tap({800, 600});
  EXPECT_EQ(hand->getClampMode(), 1);
  tap(kOpenTap1);
  EXPECT_EQ(hand->getClampMode(), 2);
  // A second tap before the clamp has settled (1.1 s) does nothing.
  stepSeconds(0.5);
  tap(kOpenTap2);
  EXPECT_EQ(hand->getClampMode(), 2);
  stepSeconds(0.6);
  EXPECT_EQ(hand->getClampMode(), 3);
  tap(kOpenTap2);
  EXPECT_EQ(hand->getClampMode(), 4);
  EXPECT_FALSE(node("cutLine")->isVisible());
  waitReady(6, 2);
}

TEST_F(HandTest, OneTouchTakesOneScrewAndOneScrewFillsOneHole) {
  open();
  playUntil("screws");
  waitFor([&] { return hand->getScrewStep() == 17 && lock() == 0; }, 3, "screws");
  stepSeconds(0.3);
  ASSERT_FALSE(HasFailure());
  // The two tray screws lie one over the other, the two holes side by side.
  node("trayScrew2")->setPosition(node("trayScrew1")->getPosition());
  node("screwHead2")->setPosition(node("screwHead1")->getPosition() + Vec2(10, 0));
  down(kTrayScrew[1]);
  EXPECT_EQ(hand->getScrewStep(), 18);
  EXPECT_TRUE(node("carriedScrew1")->isVisible());
  EXPECT_FALSE(node("carriedScrew2")->isVisible());
  EXPECT_TRUE(node("trayScrew2")->isVisible());
  move(kHole[1]);
  up(kHole[1]);
  EXPECT_EQ(hand->getScrewCount(), 1);
  EXPECT_EQ(opacityOf("screwHead1"), 250);
  EXPECT_EQ(opacityOf("screwHead2"), 255);
  EXPECT_EQ(hand->getScrewStep(), 17);

  // The next touch there takes the other screw, never the one laid.
  waitFree(1);
  down(kTrayScrew[1]);
  EXPECT_TRUE(node("carriedScrew2")->isVisible());
  EXPECT_EQ(placeOf(node("carriedScrew1")), kHole[1]);
  move(kHole[1]);
  EXPECT_EQ(opacityOf("screwHead2"), 250);
  EXPECT_EQ(hand->getScrewStep(), 19);
  up(kHole[1]);
}

TEST_F(HandTest, TweezersLeftGrippingGoOnWithTheNextFinger) {
  gripFragment(1);
  ASSERT_EQ(code(6), 253);
  // Lifted during the grip: nothing goes back.
  up(kFragment, 1);
  EXPECT_EQ(code(6), 253);
  stepSeconds(0.6);
  EXPECT_EQ(code(6), 252);
  EXPECT_TRUE(hand->useToolOf(6)->isVisible());
  down(kOffTarget, 2);
  move(kOverTray, 2);
  EXPECT_EQ(code(6), 250);
  EXPECT_EQ(placeOf(node("boneFragment")), Vec2(759, 136));
  up(kOverTray, 2);
}

TEST_F(HandTest, TweezersGrippingStayWithTheFingerOnTheGlass) {
  gripFragment(1);
  ASSERT_EQ(code(6), 253);
  // Another finger moves during the grip: the tweezers are not its.
  down(kOffTarget, 2);
  move(kOffTarget + Vec2(5, 0), 2);
  stepSeconds(0.6);
  ASSERT_EQ(code(6), 252);
  move(kOverTray, 1);
  EXPECT_EQ(code(6), 250);
  EXPECT_EQ(placeOf(node("boneFragment")), Vec2(759, 136));
  up(kOverTray, 1);
  up(kOffTarget + Vec2(5, 0), 2);
}

// A finger that stays down after its step holds nothing: touches come free on
// time for the next tool or screw.
TEST_F(HandTest, FingerRestingAfterItsStepHoldsBackNoTouches) {
  open();
  playUntil("tweezers: new bone");
  waitFor([&] { return code(6) == 246; }, 6, "bone pass");
  stepSeconds(0.6);
  down(thumbAt(6), 1);
  stepSeconds(0.4);
  move(kOverTray, 1);
  stepSeconds(0.6);
  move(kRodPlace, 1);
  ASSERT_EQ(code(6), 243);
  // The plate's tray, brought by a second finger, frees touches after 1 s.
  waitReady(7, 10);
  tap(thumbAt(7), 2);
  stepSeconds(1.1);
  EXPECT_EQ(lock(), 0);
  carry(kTrayCentre, kPlatePlace, 2);
  up(kRodPlace, 1);

  // The first screw laid, its finger stays down: free again 0.6 s later.
  waitFor([&] { return hand->getScrewStep() == 17 && lock() == 0; }, 3, "screws");
  stepSeconds(0.3);
  down(kTrayScrew[1], 3);
  move(kHole[1], 3);
  ASSERT_EQ(hand->getScrewStep(), 17);
  stepSeconds(0.7);
  EXPECT_EQ(lock(), 0);
  up(kHole[1], 3);
}

TEST_F(HandTest, SewingLoopFallsSilentUnderAPushedScene) {
  open();
  playUntil("needle");
  waitReady(8, 4);
  carry(thumbAt(8), kCut, 0);
  const unsigned loop = hand->loopOf(8).id();
  ASSERT_NE(loop, 0u);
  auto* audio = eng::AudioEngine::getInstance();
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::PLAYING);
  director()->pushScene(eng::Scene::create());
  step();
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::PAUSED);
  director()->popScene();
  step();
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::PLAYING);
  // The thirteenth stitch ends it.
  stepSeconds(7.3);
  EXPECT_TRUE(node("stitch13")->isVisible());
  EXPECT_EQ(audio->getEffectState(loop), eng::EffectState::STOPPED);
}

TEST_F(HandTest, LevelEndPaysOnceAndBringsTheNextButton) {
  open();
  playUntil("bandage");
  ASSERT_FALSE(HasFailure());
  stepSeconds(1.5);
  ASSERT_EQ(coins(), 910);
  carry(thumbAt(9), kBandagePlace, 0);
  EXPECT_EQ(lock(), 2);
  EXPECT_EQ(placeOf(hand->useToolOf(9)), kBandagePlace);
  // The page leaves 0.5 s after the bandage is laid; the next button is on its
  // way from 0.6 s later and arrives 1 s after that.
  stepSeconds(0.5 + 1.5);
  EXPECT_NE(hud->Next_Btn->getPosition(), Vec2(975, 601));
  stepSeconds(0.15);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(975, 601));
  EXPECT_TRUE(hud->Next_Btn->isVisible());
  stepSeconds(3);
  EXPECT_EQ(coins(), 1910);
  // Touches and moves after the end pay nothing more.
  down(thumbAt(9));
  move(kBandagePlace);
  up(kBandagePlace);
  stepSeconds(3);
  EXPECT_EQ(coins(), 1910);
  EXPECT_EQ(lock(), 2);
}

}  // namespace
}  // namespace hand_test
