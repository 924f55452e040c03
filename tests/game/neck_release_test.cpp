// Letting go of what is in the hand before it reaches its target, for each kind of
// step of the neck scene: a tool dragged to its target, the cotton's rub, the
// loaded magnet, the forceps carrying a piece and the new bone; and the finger
// rule: only the finger that took a tool moves it or lets it go.
#include "neck_support.h"

namespace neck_test {
namespace {

eng::Vec2 placeOf(const eng::Node* n) { return n->getPosition(); }

TEST_F(NeckTest, ToolLetGoOffTargetReturnsToItsThumb) {
  open();
  playUntil("magnet: strip 1");
  down(thumbAt(1));
  move(kOffTarget);
  EXPECT_EQ(placeOf(neck->useToolOf(1)), kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(code(1), 255);
  EXPECT_EQ(lock(), 1);
  stepSeconds(0.55);
  EXPECT_EQ(placeOf(neck->useToolOf(1)), thumbAt(1));
  EXPECT_FALSE(neck->useToolOf(1)->isVisible());
  EXPECT_EQ(placeOf(node("thumbGlow")), thumbAt(1));
  EXPECT_EQ(neck->thumbOf(1)->getTextureFile(), "neckview_thumb_1.png");
  // No strip was lifted, so the tray stays below the screen.
  EXPECT_EQ(placeOf(node("tray")), eng::Vec2(820, -490));
  stepSeconds(0.1);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(stepNo(), 0);
  // Taken again, it does its step.
  down(thumbAt(1));
  move(kStrip2);
  EXPECT_EQ(node("steelStrip2")->getOpacity(), 254);
}

TEST_F(NeckTest, CottonLetGoMidRubKeepsTheWipedPartAndStopsItsLoop) {
  open();
  playUntil("cotton");
  waitReady(3, 16);
  down(thumbAt(3));
  for (int i = 0; i < 100; ++i) move(kRubFinger + eng::Vec2(float(i % 2), 0));
  const unsigned loop = neck->loopOf(3).id();
  ASSERT_NE(loop, 0u);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
  EXPECT_EQ(node("bloodStain")->getOpacity(), 155);
  up(kRubFinger);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  EXPECT_EQ(code(3), 255);
  EXPECT_EQ(node("bloodStain")->getOpacity(), 155);

  // The rub goes on from there: 145 more contacts wipe the blood away.
  waitReady(3, 1);
  down(thumbAt(3));
  for (int i = 0; i < 144; ++i) move(kRubFinger + eng::Vec2(float(i % 2), 0));
  EXPECT_EQ(node("bloodStain")->getOpacity(), 11);
  move(kRubFinger);
  EXPECT_EQ(node("bloodStain")->getOpacity(), 0);
  EXPECT_EQ(code(3), 250);
}

TEST_F(NeckTest, LoadedMagnetLetGoFliesBackAndAnyFingerCarriesItOn) {
  open();
  playUntil("magnet: strip 1");
  down(thumbAt(1));
  move(kStrip2);
  // Lifting the finger while the magnet jumps does nothing.
  up(kStrip2);
  stepSeconds(2.1);
  ASSERT_EQ(stepNo(), 1);
  const eng::Vec2 lifted = placeOf(neck->useToolOf(1));

  down(kOffTarget, 2);
  move({600, 300}, 2);
  EXPECT_EQ(placeOf(neck->useToolOf(1)), eng::Vec2(600, 300));
  up({600, 300}, 2);
  stepSeconds(0.55);
  EXPECT_EQ(placeOf(neck->useToolOf(1)), lifted);
  EXPECT_EQ(stepNo(), 1);
  EXPECT_EQ(lock(), 2);

  down(kOffTarget, 3);
  move(kOverTray, 3);
  EXPECT_EQ(stepNo(), 2);
  EXPECT_EQ(node("steelStrip2")->getOpacity(), 253);
  EXPECT_EQ(neck->getStripsOnTray(), 1);
  up(kOverTray, 3);
}

// The finger that lifted the strip stays down until the magnet is loaded: its
// lift, without a move, flies the loaded magnet back; a second finger's move
// meanwhile carries nothing.
TEST_F(NeckTest, FingerRestingUntilTheMagnetIsLoadedLetsItGo) {
  open();
  playUntil("magnet: strip 1");
  waitReady(1);
  down(thumbAt(1), 1);
  move(kStrip2, 1);
  stepSeconds(2.1);
  ASSERT_EQ(stepNo(), 1);
  const eng::Vec2 lifted = placeOf(neck->useToolOf(1));
  down(kOffTarget, 2);
  move(kOverTray, 2);
  EXPECT_EQ(stepNo(), 1);
  EXPECT_EQ(placeOf(neck->useToolOf(1)), lifted);
  up(kOverTray, 2);
  up(kStrip2, 1);
  EXPECT_GT(neck->useToolOf(1)->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(stepNo(), 1);
}

TEST_F(NeckTest, ForcepsLetGoShortOfTheTrayGoBackWithTheirPiece) {
  open();
  playUntil("forceps: piece 1");
  waitReady(5);
  carry(thumbAt(5), kBonePiece);
  waitStep(12);
  down(kBonePiece);
  EXPECT_EQ(stepNo(), 13);
  move({650, 300});
  up({650, 300});
  EXPECT_EQ(stepNo(), 12);
  EXPECT_EQ(lock(), 1);
  stepSeconds(0.6);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(placeOf(neck->useToolOf(5)), kBonePiece);
  EXPECT_EQ(node("upBrokenBone")->getOpacity(), 254);
  EXPECT_EQ(neck->getBonesOnTray(), 0);
  // A tap takes them again and the tray takes the piece.
  carry(kBonePiece, kOverTray);
  EXPECT_EQ(node("upBrokenBone")->getOpacity(), 253);
  EXPECT_EQ(neck->getBonesOnTray(), 1);
}

TEST_F(NeckTest, NewBoneLetGoBeforeItsPlaceGoesBackOntoTheTray) {
  open();
  playUntil("new bone");
  waitStep(16);
  down(kTrayBone);
  EXPECT_EQ(stepNo(), 17);
  move({700, 250});
  up({700, 250});
  EXPECT_EQ(stepNo(), 16);
  stepSeconds(0.6);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(placeOf(node("trayBone")), kTrayBone);
  EXPECT_FALSE(node("placedBone")->isVisible());
  carry(kTrayBone, kBonePlace);
  EXPECT_EQ(stepNo(), 18);
}

TEST_F(NeckTest, SampleSyringeLetGoDoesNothing) {
  open();
  playUntil("sample");
  waitReady(2);
  down(thumbAt(2));
  up(kOffTarget);
  EXPECT_EQ(code(2), 254);
  EXPECT_EQ(stepNo(), 5);
  EXPECT_EQ(lock(), Neck_Surgery_View::kSampleRuns);
}

TEST_F(NeckTest, OnlyTheFingerThatTookAToolMovesOrDropsIt) {
  open();
  playUntil("magnet: strip 1");
  down(thumbAt(1), 1);
  move({300, 500}, 1);
  // A second finger neither drags the magnet nor puts it back.
  down({400, 200}, 2);
  move(kStrip2, 2);
  EXPECT_EQ(placeOf(neck->useToolOf(1)), eng::Vec2(300, 500));
  EXPECT_EQ(node("steelStrip2")->getOpacity(), 255);
  up({400, 200}, 2);
  EXPECT_EQ(code(1), 254);
  // The first finger still carries it to the strip.
  move(kStrip2, 1);
  EXPECT_EQ(node("steelStrip2")->getOpacity(), 254);
  up(kStrip2, 1);
}

}  // namespace
}  // namespace neck_test

namespace neck_test {
namespace {

// A pop-up pushed over the level (the exit pop-up, the level list) takes the
// finger's end away from the scene: the tool is let go there and its loop stops.
TEST_F(NeckTest, LeavingTheSceneLetsGoOfTheToolInHand) {
  open();
  playUntil("cotton");
  waitReady(3, 16);
  down(thumbAt(3));
  for (int i = 0; i < 20; ++i) move(kRubFinger + eng::Vec2(float(i % 2), 0));
  const unsigned loop = neck->loopOf(3).id();
  ASSERT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
  director()->pushScene(eng::Scene::create());
  step();
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  EXPECT_EQ(code(3), 255);
  director()->popScene();
  step();
  up(kRubFinger);
  stepSeconds(0.7);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(node("bloodStain")->getOpacity(), 235);
  // The next touch takes the cotton again.
  down(thumbAt(3));
  EXPECT_EQ(code(3), 254);
}

}  // namespace
}  // namespace neck_test
