// The thigh scene's own rules where they are easy to break: touches ignored
// while locked, the finger that holds a tool, the screws and their holes, the
// order of the screwdriver's groups, the looped sounds when the scene is left,
// and the level end.
#include "eng/audio.h"
#include "thigh_support.h"

namespace thigh_test {
namespace {

// The needle's hit comes 13.9 s before the reward: the countdown stops there.
TEST_F(ThighTest, TheNeedleTwoSecondsBeforeZeroFinishesTheLevelForGood) {
  open();
  playUntil("needle");
  waitThumb(7, 29);
  finishTwoSecondsBeforeZero(hud, [&] { carry(thumbAt(7), kNeedleTarget); }, 14);
}

TEST_F(ThighTest, TouchesAreIgnoredWhileTheInjectionRuns) {
  open();
  playUntil("injection");
  waitStep(5);
  tap(kSyringeOnThigh);
  ASSERT_EQ(stepNo(), 6);
  // Thumb 1 is back on the rail at 2.7 s; touches are free at 2.2 s, thumb 2 is
  // lit only at 3.7 s, and a touch before that takes nothing.
  stepSeconds(1);
  tap(thumbAt(2));
  EXPECT_EQ(stepNo(), 6);
  EXPECT_EQ(lock(), 1);
  waitFor([&] { return code(2) == 255; }, 4, "thumb 2 lit");
  down(thumbAt(2));
  EXPECT_EQ(stepNo(), 7);
}

// The injection frees touches at 2.2 s and the swab may be taken from then on;
// tray stage 2 comes at 3.7 s and schedules its own release 0.5 s later. That
// release must not free the lock of the swab in hand: let go off target, the
// swab goes home and is taken again, whatever the order of pick and stage.
TEST_F(ThighTest, ASwabTakenBeforeTheTraysReleaseStillGoesHomeWhenLetGo) {
  const struct {
    const char* name;
    double pickAt, letGoAt;
  } cases[] = {{"taken at 2.3 s, let go at 4.5 s", 2.3, 4.5},
               {"taken at 3.8 s, let go at 4.5 s", 3.8, 4.5},
               {"taken at 2.3 s, let go at 3 s", 2.3, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    resetStages();
    skipStage("injection");
    waitStep(5);
    tap(kSyringeOnThigh);
    ASSERT_EQ(stepNo(), 6);
    const double tapped = now();
    stepSeconds(c.pickAt - (now() - tapped));
    down(thumbAt(2));
    ASSERT_EQ(stepNo(), 7);
    move(kOffTarget);
    stepSeconds(c.letGoAt - (now() - tapped));
    up(kOffTarget);
    // Home again and free to be taken; then the step is made.
    waitStep(6, 3);
    stepSeconds(1.5);
    playStage("swab: into the bottle");
    waitStep(8, 5);
  }
}

TEST_F(ThighTest, LockedScrewdriverIsBoughtOnlyWhenTheSceneAwaitsIt) {
  open();
  playUntil("scalpel");
  waitThumb(4, 12, 10);
  ASSERT_TRUE(thigh->isLocked(6));
  tap(thumbAt(6));
  EXPECT_TRUE(thigh->isLocked(6));
  EXPECT_EQ(coins(), 1000);
  EXPECT_EQ(lock(), 0);
}

TEST_F(ThighTest, OnlyTheFingerThatTookTheToolMovesIt) {
  open();
  playUntil("syringe: into the bottle");
  waitThumb(1, 0);
  down(thumbAt(1), 1);
  stepSeconds(0.4);
  move(kBottle, 2);
  up(kBottle, 2);
  EXPECT_EQ(stepNo(), 1);
  EXPECT_EQ(node("useTool1")->getPosition(), thumbAt(1));
  move(kBottle, 1);
  EXPECT_EQ(stepNo(), 3);
}

TEST_F(ThighTest, ScrewOverAFilledHoleKeepsFollowingAndComesBackFree) {
  open();
  playUntil("screw 2");
  waitStep(21);
  down(dishScrew(2));
  eng::Node* held = node("screwThumb2");
  EXPECT_EQ(held->getOpacity(), 254);
  move(kHole[1] + Vec2(0, 12));
  // Hole 1 is filled: the screw is not taken and stays in the hand.
  EXPECT_EQ(stepNo(), 22);
  EXPECT_EQ(held->getPosition(), kHole[1] + Vec2(0, 12));
  up(kHole[1] + Vec2(0, 12));
  stepSeconds(0.7);
  EXPECT_EQ(held->getPosition(), dishScrew(2));
  EXPECT_EQ(held->getOpacity(), 255);
  EXPECT_EQ(thigh->getScrewCount(), 1);
  // Taken again, it goes into the next free hole.
  carry(dishScrew(2), kHole[2]);
  EXPECT_EQ(thigh->getScrewCount(), 2);
  EXPECT_EQ(node("screwHole2")->getOpacity(), 254);
}

TEST_F(ThighTest, ScrewGroupsTurnOnlyInTheirOrder) {
  open();
  playUntil("group 1");
  waitThumb(6, 23);
  down(thumbAt(6));
  // Group 2's first screw while no group is turned: nothing happens.
  move(kGroupFinger[1]);
  EXPECT_EQ(stepNo(), 24);
  EXPECT_EQ(thigh->getDriverGroup(), 0);
  move(kGroupFinger[0]);
  EXPECT_EQ(stepNo(), 25);
  EXPECT_EQ(thigh->getDriverGroup(), 1);
  up(kGroupFinger[0]);
  waitStep(23, 5);
  EXPECT_EQ(thigh->getDriverGroup(), 1);
}

TEST_F(ThighTest, LoopedSoundsStopWhenTheSceneIsLeft) {
  open();
  playUntil("swab: rub");
  waitStep(8);
  down(kSwab);
  for (int i = 0; i < 10; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  const unsigned rub = thigh->loopOf(2).id();
  ASSERT_NE(rub, 0u);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(rub), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step();
  step();
  EXPECT_NE(eng::AudioEngine::getInstance()->getEffectState(rub), eng::EffectState::PLAYING);
}

TEST_F(ThighTest, NeedleEndsTheLevelOnceWithTheReward) {
  open();
  playUntil("needle");
  waitThumb(7, 29);
  carry(thumbAt(7), kNeedleTarget);
  ASSERT_EQ(stepNo(), 32);
  // Nothing answers touches from now on.
  tap(thumbAt(7));
  tap(kClamp1[0]);
  EXPECT_EQ(stepNo(), 32);
  stepSeconds(13.7);
  EXPECT_EQ(hud->Next_Btn->getPosition(), eng::Vec2(1474, 610));
  EXPECT_EQ(coins(), 800);
  waitFor([&] { return hud->Next_Btn->getPosition() == eng::Vec2(974, 610); }, 0.3, "the next button");
  stepSeconds(3);
  EXPECT_EQ(coins(), 1500 - 500 - 200 + 1000);
  EXPECT_EQ(lock(), 1);
  EXPECT_TRUE(node("stitch33")->isVisible());
  EXPECT_FALSE(node("needle")->isVisible());
}

// The marker's stroke runs on its own once it has met its line: a finger that
// rests on the glass then holds nothing. The scalpel is ready at the moment it
// is after a lifted finger, and another finger takes it and makes the cut.
TEST_F(ThighTest, AFingerRestingAfterTheMarkersHitHoldsBackNothing) {
  double readyAfter[2] = {0, 0};
  for (const bool rests : {false, true}) {
    SCOPED_TRACE(rests ? "resting" : "lifted");
    open();
    resetStages();
    playUntil("marker");
    waitThumb(3, 10);
    down(thumbAt(3));
    const double at = now();
    move(kMarkerFinger);
    ASSERT_EQ(stepNo(), 12);
    if (!rests) up(kMarkerFinger);
    waitThumb(4, 12, 10);
    readyAfter[rests] = now() - at;
    down(thumbAt(4), 2);
    EXPECT_EQ(code(4), 254);
    move(kScalpelFinger, 2);
    up(kScalpelFinger, 2);
    EXPECT_EQ(stepNo(), 14);
    up(kMarkerFinger);
    EXPECT_EQ(stepNo(), 14);
  }
  EXPECT_NEAR(readyAfter[true], readyAfter[false], 1.5 / 60);
}

}  // namespace
}  // namespace thigh_test
