// The kidney scene's own rules: tray stages outside 1-9 and pages outside 1-3
// do nothing, page 2's first thumb cannot be taken before it is lit although
// touches are free, a step's sequence holds touches, the rub's loop falls
// silent when the scene is left, and the level end pays once and its next
// button wraps the last level to the first.
#include "kidney_support.h"

namespace kidney_test {
namespace {

TEST_F(KidneyTest, StagesOutsideTheTrayChangeNothing) {
  open();
  stepSeconds(3);
  ASSERT_EQ(lock(), 0);
  for (int n : {0, 10}) kidney->ToolCome(n);
  for (int n : {0, 4}) kidney->ToolOut(n);
  stepSeconds(2);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(code(k), k == 1 ? 255 : 250) << k;
    EXPECT_EQ(kidney->thumbOf(k)->getPosition().x, k <= 3 ? 935.f : 1435.f) << k;
  }
  EXPECT_EQ(coins(), 1500);
}

TEST_F(KidneyTest, PageTwoThumbIsReadyOnlyAtTwoSeconds) {
  open();
  playUntil("blade");
  // ToolCome(4) is 5 s after the marker's hit, its thumb lit 2 s later.
  waitFor([&] { return kidney->thumbOf(4)->getPosition().x < 1435; }, 8, "page 2 moving");
  waitFor([&] { return lock() == 0; }, 2, "touches free");
  EXPECT_EQ(code(4), 250);
  down(thumbAt(4));
  EXPECT_EQ(code(4), 250);
  EXPECT_EQ(lock(), 0);
  up(thumbAt(4));
  waitReady(4, 0.5);
}

TEST_F(KidneyTest, ASequenceHoldsTouchesUntilItEnds) {
  open();
  playUntil("syringe: inject");
  // Filled: the syringe waits by the bottle, but for 2.1 s a tap takes nothing.
  EXPECT_EQ(lock(), 2);
  stepSeconds(1);
  tap(kSyringeDown);
  EXPECT_EQ(stepNo(), 0);
  waitStep(0, 1.2);
  down(kSyringeDown);
  EXPECT_EQ(stepNo(), 1);
  up(kSyringeDown);
}

TEST_F(KidneyTest, LeavingTheSceneSilencesTheRub) {
  open();
  playUntil("cotton: rub");
  waitStep(3);
  down(kWetCotton);
  rub(20);
  const unsigned loop = kidney->loopOf(2).id();
  ASSERT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  stepSeconds(0.1);
  EXPECT_NE(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
}

TEST_F(KidneyTest, LevelEndPaysOnceAndTheNextButtonWrapsToLevelOne) {
  LEVELNO = 18;
  open();
  playUntil("");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(stepNo(), 15);
  waitFor([&] { return hud->Next_Btn->getPosition() == Vec2(974, 610); }, 11, "the next button");
  stepSeconds(3);
  EXPECT_EQ(coins(), 1500 - 320 + 5 * 200);
  for (int k : {1, 2, 3, 5, 7, 9}) EXPECT_EQ(code(k), 250 + (k == 1 || k == 2 ? 3 : 0)) << k;
  EXPECT_EQ(code(4), 253);
  EXPECT_EQ(code(6), 252);
  EXPECT_EQ(code(8), 253);
  tap(hud->Next_Btn);
  stepSeconds(1);
  EXPECT_EQ(LEVELNO, 1);
  EXPECT_EQ(coins(), 1500 - 320 + 5 * 200);
}

}  // namespace
}  // namespace kidney_test
