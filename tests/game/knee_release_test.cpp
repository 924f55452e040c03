// Letting go of what is in the hand before it reaches its target, for each kind
// of step of the knee scene: a tool dragged from its thumb, the cotton before
// its dip and in the middle of its rub, a plate from the tray and the closed
// retractor on its way to the tray; a tool taken again while it flies back; and
// the finger rule: only the finger that took a tool moves it or lets it go.
#include "knee_support.h"

namespace knee_test {
namespace {

struct DragCase {
  const char* stage;
  int thumb;
  Vec2 target;
  // The tool's sub-step (thumb 9's needle has none: its thumb's code is it).
  int (Knee_Surgery::*subStep)() const;
};

const DragCase kDrags[] = {
    {"marker", 2, kIncisionTop, &Knee_Surgery::getMarkerStep},
    {"scalpel", 3, kIncisionTop, &Knee_Surgery::getScalpelStep},
    {"cleaner: pool 1", 4, kPool[1], &Knee_Surgery::getBloodStep},
    {"retractor", 5, kOnCut, &Knee_Surgery::getRetractorStep},
    {"drill: bone 2", 6, kBone[2], &Knee_Surgery::getDrillStep},
    {"cement: spot 1", 7, kSpot[1], &Knee_Surgery::getCementStep},
    {"needle", 9, kFirstStitch, nullptr},
};

class KneeDragRelease : public KneeTest, public ::testing::WithParamInterface<DragCase> {
 protected:
  int subStep() const {
    const DragCase& c = GetParam();
    return c.subStep ? (knee->*c.subStep)() : 0;
  }
};

TEST_P(KneeDragRelease, LetGoOffTargetGoesHomeAndCanBeTriedAgain) {
  const DragCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.thumb);
  ASSERT_FALSE(HasFailure());
  eng::Sprite* tool = knee->useToolOf(c.thumb);

  down(thumbAt(c.thumb));
  EXPECT_EQ(code(c.thumb), 254);
  EXPECT_EQ(subStep(), c.subStep ? 1 : 0);
  move(kOffTarget);
  EXPECT_EQ(tool->getPosition(), kOffTarget);
  up(kOffTarget);
  // Ready again at once; the glow and the thumb's picture come back with the tool.
  EXPECT_EQ(code(c.thumb), 255);
  EXPECT_EQ(subStep(), 0);
  stepSeconds(0.55);
  EXPECT_EQ(tool->getPosition(), thumbAt(c.thumb));
  EXPECT_FALSE(tool->isVisible());
  EXPECT_EQ(placeOf("thumbGlow"), thumbAt(c.thumb));
  EXPECT_EQ(knee->thumbOf(c.thumb)->getTextureFile(), "knee_thumb_" + std::to_string(c.thumb) + ".png");
  if (c.thumb == 5) {
    EXPECT_FALSE(node("retractorPiece")->isVisible());
  }

  // Taken again, it does its step.
  down(thumbAt(c.thumb));
  move(c.target);
  if (c.subStep) {
    EXPECT_EQ(subStep(), 2);
  } else {
    EXPECT_EQ(code(c.thumb), 253);
  }
  up(c.target);
  EXPECT_EQ(subStep(), c.subStep ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, KneeDragRelease, ::testing::ValuesIn(kDrags),
                         [](const auto& info) { return "thumb" + std::to_string(info.param.thumb); });

TEST_F(KneeTest, CottonLetGoBeforeTheDipDropsTheBowl) {
  open();
  waitReady(1);
  down(thumbAt(1));
  stepSeconds(0.4);
  EXPECT_EQ(placeOf("bowlFront"), Vec2(235, 122));
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(knee->getIodineStep(), 0);
  EXPECT_EQ(code(1), 255);
  EXPECT_EQ(placeOf("bowlFront"), Vec2(235, -378));
  EXPECT_EQ(placeOf("bowlBack"), Vec2(235, -378));
  stepSeconds(0.55);
  EXPECT_EQ(knee->useToolOf(1)->getPosition(), thumbAt(1));
  EXPECT_FALSE(knee->useToolOf(1)->isVisible());
  // Let go while the bowl still rises, it drops all the same.
  down(thumbAt(1));
  stepSeconds(0.1);
  up(thumbAt(1));
  stepSeconds(0.4);
  EXPECT_EQ(placeOf("bowlFront"), Vec2(235, -378));
  // And the dip works from there.
  down(thumbAt(1));
  stepSeconds(0.4);
  move(kOverBowl);
  EXPECT_EQ(knee->getIodineStep(), 2);
}

TEST_F(KneeTest, CottonLetGoMidRubKeepsTheRubAndATapGoesOn) {
  open();
  playUntil("cotton: rub");
  eng::Node* coat = node("iodineCoat");
  auto* number = static_cast<eng::Label*>(node("rubPanel")->getChildByName("rubNumber"));
  down(kWetCotton);
  EXPECT_EQ(knee->getIodineStep(), 3);
  for (int i = 0; i < 100; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  const unsigned loop = knee->loopOf(1).id();
  ASSERT_NE(loop, 0u);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
  EXPECT_EQ(coat->getOpacity(), 100);
  EXPECT_EQ(number->getString(), "40");
  up(kRubFinger);
  EXPECT_EQ(knee->getIodineStep(), 2);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  EXPECT_EQ(coat->getOpacity(), 100);
  EXPECT_EQ(placeOf("rubPanel"), Vec2(0, -500));
  stepSeconds(0.55);
  // The cotton waits by its thumb, which keeps the in-hand code.
  EXPECT_EQ(knee->useToolOf(1)->getPosition(), Vec2(924, 568));
  EXPECT_EQ(code(1), 254);
  EXPECT_EQ(placeOf("thumbGlow"), thumbAt(1));

  // A tap on the thumb goes on with the rub; off the coat nothing counts.
  down(thumbAt(1));
  EXPECT_EQ(knee->getIodineStep(), 3);
  EXPECT_EQ(placeOf("rubPanel"), Vec2(0, 0));
  move(kOffTarget);
  EXPECT_EQ(coat->getOpacity(), 100);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(knee->loopOf(1).id()), eng::EffectState::PAUSED);
  for (int i = 0; i < 144; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  EXPECT_EQ(coat->getOpacity(), 244);
  EXPECT_EQ(number->getString(), "98");
  move(kRubFinger);
  EXPECT_EQ(coat->getOpacity(), 0);
  EXPECT_EQ(number->getString(), "100");
  EXPECT_EQ(knee->getIodineStep(), 4);
  up(kRubFinger);
  waitReady(2, 1);
  EXPECT_EQ(code(1), 254);
}

TEST_F(KneeTest, PlateLetGoOffItsMarkGoesBackOntoTheTray) {
  open();
  playUntil("plate 1");
  ASSERT_FALSE(HasFailure());
  down(kPlateOnTray[1]);
  EXPECT_EQ(knee->getPlateStep(), 3);
  EXPECT_FALSE(node("plateThumb1")->isVisible());
  // Plate 1 over plate 2's mark is not laid.
  move(kPlateMark[2]);
  EXPECT_EQ(knee->getPlateCount(), 0);
  up(kPlateMark[2]);
  EXPECT_EQ(knee->getPlateStep(), 2);
  stepSeconds(0.55);
  EXPECT_EQ(placeOf("plate1"), kPlateOnTray[1]);
  EXPECT_FALSE(node("plate1")->isVisible());
  EXPECT_TRUE(node("plateThumb1")->isVisible());
  carry(kPlateOnTray[1], kPlateMark[1]);
  EXPECT_EQ(knee->getPlateCount(), 1);
  EXPECT_EQ(node("plate1")->getOpacity(), 254);
  // A laid plate is not picked again from the tray.
  down(kPlateOnTray[1]);
  EXPECT_EQ(knee->getPlateStep(), 2);
  up(kPlateOnTray[1]);
}

TEST_F(KneeTest, RetractorLetGoShortOfTheTrayGoesBackOntoTheKnee) {
  open();
  playUntil("retractor: onto the tray");
  waitRetractor(15);
  stepSeconds(1.1);
  ASSERT_FALSE(HasFailure());
  // Lifted by its second piece.
  down({759, 403});
  EXPECT_EQ(knee->getRetractorStep(), 16);
  move({600, 500});
  EXPECT_EQ(knee->useToolOf(5)->getLocalZOrder(), 5);
  up({600, 500});
  EXPECT_EQ(knee->getRetractorStep(), 15);
  stepSeconds(0.55);
  EXPECT_EQ(knee->useToolOf(5)->getPosition(), Vec2(512, 189));
  EXPECT_EQ(placeOf("retractorPiece"), Vec2(759, 403));
  EXPECT_TRUE(knee->useToolOf(5)->isVisible());
  EXPECT_TRUE(node("retractorPiece")->isVisible());
  EXPECT_EQ(knee->useToolOf(5)->getLocalZOrder(), 3);
  EXPECT_EQ(node("retractorPiece")->getLocalZOrder(), 1);

  // Taken again while it flies back, it still goes home to the knee.
  down(kTapAt[0]);
  move({600, 500});
  up({600, 500});
  stepSeconds(0.2);
  down(knee->useToolOf(5)->getPosition());
  EXPECT_EQ(knee->getRetractorStep(), 16);
  move({650, 480});
  up({650, 480});
  stepSeconds(0.55);
  EXPECT_EQ(knee->useToolOf(5)->getPosition(), Vec2(512, 189));
  EXPECT_EQ(placeOf("retractorPiece"), Vec2(759, 403));

  carry(kTapAt[0], kTray);
  EXPECT_EQ(knee->getRetractorStep(), 17);
}

TEST_F(KneeTest, ToolTakenAgainWhileFlyingBackStaysInTheHand) {
  open();
  playUntil("marker");
  waitReady(2);
  down(thumbAt(2));
  move(kOffTarget);
  up(kOffTarget);
  stepSeconds(0.2);
  down(thumbAt(2));
  EXPECT_EQ(knee->getMarkerStep(), 1);
  move({700, 600});
  stepSeconds(0.5);
  // Neither the flight's end nor the re-lighting of the thumb acts on it now.
  EXPECT_TRUE(knee->useToolOf(2)->isVisible());
  EXPECT_EQ(knee->useToolOf(2)->getPosition(), Vec2(700, 600));
  EXPECT_EQ(placeOf("thumbGlow"), Vec2(2000, 2000));
  EXPECT_EQ(knee->thumbOf(2)->getTextureFile(), "neckthumbbutton.png");
  EXPECT_EQ(knee->thumbOf(2)->getNumberOfRunningActions(), 0u);
  move(kIncisionTop);
  EXPECT_EQ(knee->getMarkerStep(), 2);
}

TEST_F(KneeTest, OnlyTheFingerThatTookAToolMovesOrDropsIt) {
  open();
  playUntil("marker");
  waitReady(2);
  down(thumbAt(2), 1);
  move({700, 600}, 1);
  // A second finger: its touch, moves and release take and drop nothing.
  down(kOffTarget, 2);
  move(kIncisionTop, 2);
  EXPECT_EQ(knee->useToolOf(2)->getPosition(), Vec2(700, 600));
  EXPECT_EQ(knee->getMarkerStep(), 1);
  up(kIncisionTop, 2);
  EXPECT_EQ(knee->getMarkerStep(), 1);
  EXPECT_EQ(code(2), 254);
  // The first finger still has it.
  move(kIncisionTop, 1);
  EXPECT_EQ(knee->getMarkerStep(), 2);
  up(kIncisionTop, 1);
}

}  // namespace
}  // namespace knee_test
