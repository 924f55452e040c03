// Letting go of a tool before it reaches its target, for each kind of step of
// the kidney scene: a tool straight from its thumb goes home and is ready again,
// the filled syringe, the rubbing cotton and the needle on its way to the skin
// fall back one step and are taken again by a tap; the laser lifted during its
// pause waits for the next finger that moves.
#include "kidney_support.h"

namespace kidney_test {
namespace {

struct DragCase {
  const char* stage;
  int thumb;
  Vec2 target;
};

const DragCase kDrags[] = {
    {"syringe: fill", 1, kBottle}, {"cotton: dip", 2, kBowl}, {"marker", 3, kLine},
    {"blade", 4, kLine},           {"clamp", 5, kWound},      {"laser", 6, kLaserFinger[2]},
    {"cream", 7, kCreamFinger[3]}, {"forceps", 8, kForcepsFinger[1]}, {"needle: kidney", 9, kKidneyCut},
};

class KidneyDragRelease : public KidneyTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(KidneyDragRelease, LetGoOffTargetGoesHomeAndCanBeTriedAgain) {
  const DragCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.thumb);
  stepSeconds(0.5);
  ASSERT_FALSE(HasFailure());
  const int before = stepNo();
  eng::Sprite* tool = kidney->useToolOf(c.thumb);

  down(thumbAt(c.thumb));
  EXPECT_EQ(code(c.thumb), 254);
  stepSeconds(0.4);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(code(c.thumb), 255);
  EXPECT_EQ(stepNo(), before);
  // Not taken again before the tool is home and touches are free.
  down(thumbAt(c.thumb));
  EXPECT_EQ(code(c.thumb), 255);
  up(thumbAt(c.thumb));
  stepSeconds(0.6);
  EXPECT_EQ(tool->getPosition(), thumbAt(c.thumb));
  EXPECT_FALSE(tool->isVisible());
  EXPECT_EQ(placeOf("thumbGlow"), thumbAt(c.thumb));
  EXPECT_EQ(kidney->thumbOf(c.thumb)->getTextureFile(), "Kidney_thumb_" + std::to_string(c.thumb) + ".png");
  if (c.thumb == 1) {
    EXPECT_EQ(placeOf("bottle"), Vec2(674, -400));
  }
  if (c.thumb == 2) {
    EXPECT_EQ(placeOf("bowlFront"), Vec2(699, -404));
  }
  EXPECT_EQ(lock(), 0);

  // Taken again, it does its step.
  down(thumbAt(c.thumb));
  stepSeconds(0.4);
  move(c.target);
  EXPECT_LT(code(c.thumb), 254);
  up(c.target);
}

INSTANTIATE_TEST_SUITE_P(Tools, KidneyDragRelease, ::testing::ValuesIn(kDrags),
                         [](const auto& info) { return "thumb" + std::to_string(info.param.thumb); });

TEST_F(KidneyTest, FilledSyringeLetGoStaysFilledAndIsTakenAgainFromItsThumb) {
  open();
  playUntil("syringe: inject");
  waitStep(0);
  down(kSyringeDown);
  EXPECT_EQ(stepNo(), 1);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(stepNo(), 0);
  EXPECT_EQ(code(1), 253);
  EXPECT_EQ(placeOf("bottle"), Vec2(674, -400));
  stepSeconds(0.6);
  EXPECT_EQ(kidney->useToolOf(1)->getPosition(), thumbAt(1));
  // The tap on thumb 1 takes up the syringe where it lies, and it injects.
  down(thumbAt(1));
  EXPECT_EQ(stepNo(), 1);
  EXPECT_TRUE(kidney->useToolOf(1)->isVisible());
  move(kRedDot);
  EXPECT_EQ(stepNo(), 2);
  up(kRedDot);
  waitReady(2, 4);
}

TEST_F(KidneyTest, CottonLetGoMidRubKeepsTheIodineAndATapGoesOn) {
  open();
  playUntil("cotton: rub");
  waitStep(3);
  down(kWetCotton);
  EXPECT_EQ(stepNo(), 4);
  EXPECT_EQ(placeOf("rubPanel"), Vec2(0, 0));
  rub(100);
  eng::Node* iodine = node("iodineLayer");
  EXPECT_EQ(iodine->getOpacity(), 100);
  const unsigned loop = kidney->loopOf(2).id();
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
  up(kRubFinger);
  EXPECT_EQ(stepNo(), 3);
  EXPECT_EQ(code(2), 253);
  EXPECT_EQ(iodine->getOpacity(), 100);
  EXPECT_EQ(placeOf("rubPanel"), Vec2(0, -500));
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  stepSeconds(0.6);
  // On from where it was: 145 more moves end the rub.
  down(thumbAt(2));
  EXPECT_EQ(stepNo(), 4);
  rub(144);
  auto* number = static_cast<eng::Label*>(node("rubPanel")->getChildByName("rubNumber"));
  EXPECT_EQ(number->getString(), "98");
  EXPECT_EQ(stepNo(), 4);
  rub(1);
  EXPECT_EQ(number->getString(), "100");
  EXPECT_EQ(iodine->getOpacity(), 0);
  EXPECT_EQ(stepNo(), 5);
  up(kRubFinger);
  waitReady(3, 2);
}

TEST_F(KidneyTest, NeedleLetGoShortOfTheSkinIsTappedAgain) {
  open();
  playUntil("needle: skin");
  waitStep(13);
  down(thumbAt(9));
  EXPECT_EQ(stepNo(), 14);
  const unsigned loop = kidney->loopOf(9).id();
  ASSERT_NE(loop, 0u);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(stepNo(), 13);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  stepSeconds(0.6);
  EXPECT_FALSE(kidney->useToolOf(9)->isVisible());
  down(thumbAt(9));
  move(kSkinStitch1);
  EXPECT_EQ(stepNo(), 15);
  up(kSkinStitch1);
  EXPECT_EQ(stepNo(), 15);
}

TEST_F(KidneyTest, LaserLetGoInItsPauseWaitsForTheNextFingerAndBurnsEachInjuryOnce) {
  open();
  playUntil("laser");
  waitReady(6);
  stepSeconds(0.5);
  down(thumbAt(6));
  move(kLaserFinger[1]);
  EXPECT_EQ(kidney->getHitCount(), 1);
  EXPECT_EQ(code(6), 253);
  // Lifted in the pause: nothing goes home, the laser keeps its aim.
  up(kLaserFinger[1]);
  EXPECT_EQ(code(6), 253);
  stepSeconds(1.1);
  EXPECT_EQ(code(6), 254);
  EXPECT_EQ(lock(), 1);
  // Another finger moves it on; the burnt injury is not burnt again.
  down(kOffTarget, 2);
  move(kLaserFinger[1], 2);
  EXPECT_EQ(kidney->getHitCount(), 1);
  EXPECT_EQ(kidney->useToolOf(6)->getPosition(), kLaserFinger[1] + Vec2(-60, -300));
  move(kLaserFinger[3], 2);
  EXPECT_EQ(kidney->getHitCount(), 2);
  stepSeconds(1.1);
  // Let go in hand: home, and the next pick goes on with the last injury.
  up(kOffTarget, 2);
  EXPECT_EQ(code(6), 255);
  stepSeconds(0.6);
  down(thumbAt(6));
  move(kLaserFinger[2]);
  EXPECT_EQ(code(6), 252);
  EXPECT_EQ(kidney->getHitCount(), 0);
  up(kLaserFinger[2]);
  waitReady(7, 8);
}

// The forceps after their last stone and the needle after its stitches have
// left the hand: the finger that brought them may rest on the glass, and the
// releases that follow come on time for another finger.
TEST_F(KidneyTest, AFingerRestingAfterTheStonesOrTheStitchesHoldsBackNoRelease) {
  open();
  playUntil("forceps");
  waitReady(8);
  down(thumbAt(8));
  for (int i = 1; i <= 3; ++i) {
    move(kForcepsFinger[i]);
    if (i < 3) stepSeconds(1.8);
  }
  EXPECT_EQ(kidney->getHitCount(), 0);
  EXPECT_EQ(code(8), 253) << stateText();
  // Thumb 9 is lit 2.5 s after the third stone and touches are free 0.5 s on.
  stepSeconds(3.6);
  down(thumbAt(9), 2);
  EXPECT_EQ(code(9), 254) << stateText();
  move(kKidneyCut, 2);
  EXPECT_EQ(stepNo(), 10);
  // The needle sews for 5.6 s; touches are free at 5.7 s.
  stepSeconds(6.2);
  tap(kClampPart1, 3);
  EXPECT_FALSE(node("kidneyStitch1")->isVisible()) << stateText();
  up(kKidneyCut, 2);
  up(kForcepsFinger[3]);
}

}  // namespace
}  // namespace kidney_test
