// The knee scene's own rules where they are easy to get wrong: touches that come
// while a thumb is unlit or a step runs take nothing; a tool with several
// targets takes one per move, is retired after the last without being ready for
// an instant, and never takes a target twice; the drill bores only the bone in
// turn; the looped tool sounds fall silent when the scene is left; the level end
// pays once and shows the next button.
#include "knee_support.h"

namespace knee_test {
namespace {

eng::AudioEngine* audio() { return eng::AudioEngine::getInstance(); }

// The state of the last effect of `file` still playing or paused; STOPPED if none.
eng::EffectState effect(const std::string& file) {
  eng::EffectState state = eng::EffectState::STOPPED;
  for (unsigned id : audio()->liveEffects())
    if (audio()->getEffectFile(id) == file) state = audio()->getEffectState(id);
  return state;
}

TEST_F(KneeTest, TouchesTakeNothingWhileAThumbIsUnlitOrAStepRuns) {
  open();
  // Page 1 stands at 1 s, its first thumb is lit at 1.7 s.
  stepSeconds(1.5);
  tap(thumbAt(1));
  EXPECT_EQ(knee->getIodineStep(), 0);
  EXPECT_EQ(code(1), 250);

  // During the 1.2 s dip the cotton follows no finger.
  waitReady(1);
  down(thumbAt(1));
  stepSeconds(0.4);
  move(kOverBowl);
  ASSERT_EQ(knee->getIodineStep(), 2);
  move(kRubFinger);
  EXPECT_NE(knee->useToolOf(1)->getPosition(), kRubFinger);
  EXPECT_EQ(node("iodineCoat")->getOpacity(), 0);
  up(kRubFinger);
  stepSeconds(1.3);

  play("cotton: rub", "marker");
  waitReady(2);
  // While the marker draws, moves of its finger do not steer it.
  down(thumbAt(2));
  move(kIncisionTop);
  ASSERT_EQ(knee->getMarkerStep(), 2);
  stepSeconds(1);
  const Vec2 drawing = knee->useToolOf(2)->getPosition();
  move(kOffTarget);
  EXPECT_NE(knee->useToolOf(2)->getPosition(), kOffTarget);
  EXPECT_NE(knee->useToolOf(2)->getPosition(), drawing);
  up(kOffTarget);
  EXPECT_EQ(knee->getMarkerStep(), 2);
  EXPECT_EQ(code(2), 250);
  // Its thumb, done, takes no touch.
  stepSeconds(4.1);
  tap(thumbAt(2));
  EXPECT_EQ(knee->getMarkerStep(), 2);
  EXPECT_EQ(code(2), 250);
}

TEST_F(KneeTest, RetractorTapsNeedTheRetractorAndTheirOwnTime) {
  open();
  playUntil("retractor: opening taps");
  ASSERT_EQ(knee->getRetractorStep(), 2);
  // On the knee but off the retractor: nothing.
  tap({700, 450});
  EXPECT_EQ(knee->getRetractorStep(), 2);
  tap(kTapAt[0]);
  EXPECT_EQ(knee->getRetractorStep(), 3);
  EXPECT_EQ(knee->useToolOf(5)->getPosition(), kTapAt[1]);
  // A second tap within 0.3 s finds the step between two taps.
  tap(kTapAt[1]);
  EXPECT_EQ(knee->getRetractorStep(), 3);
  EXPECT_EQ(knee->useToolOf(5)->getPosition(), kTapAt[1]);
  stepSeconds(0.3);
  EXPECT_EQ(knee->getRetractorStep(), 4);
  tap(kTapAt[1]);
  EXPECT_EQ(knee->getRetractorStep(), 5);
}

// The cleaner's two pools and the gun's three spots: after the last target the
// thumb goes from busy to retired, and the next tool is lit.
struct LastTargetCase {
  const char* stage;
  int thumb;
  Vec2 target;
  int nextThumb;
};

class KneeLastTarget : public KneeTest, public ::testing::WithParamInterface<LastTargetCase> {};

TEST_P(KneeLastTarget, RetiredWithoutBeingReadyInBetween) {
  const LastTargetCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitReady(c.thumb);
  ASSERT_FALSE(HasFailure());
  carry(thumbAt(c.thumb), c.target);
  EXPECT_EQ(code(c.thumb), 250);
  bool wasReady = false;
  for (int i = 0; i < 4 * 60 && code(c.nextThumb) != 255; ++i) {
    wasReady |= code(c.thumb) == 255;
    step();
  }
  EXPECT_FALSE(wasReady);
  EXPECT_EQ(code(c.nextThumb), 255);
  EXPECT_EQ(code(c.thumb), 250);
  EXPECT_EQ(knee->thumbOf(c.thumb)->getTextureFile(), "knee_thumb_" + std::to_string(c.thumb) + ".png");
  EXPECT_EQ(knee->thumbOf(c.thumb)->getNumberOfRunningActions(), 0u);
  // The glow went to the next thumb.
  EXPECT_EQ(placeOf("thumbGlow"), thumbAt(c.nextThumb));
}

const LastTargetCase kLastTargets[] = {
    {"cleaner: pool 2", 4, kPool[2], 5},
    {"cement: spot 3", 7, kSpot[3], 8},
};

INSTANTIATE_TEST_SUITE_P(Tools, KneeLastTarget, ::testing::ValuesIn(kLastTargets),
                         [](const auto& info) { return "thumb" + std::to_string(info.param.thumb); });

TEST_F(KneeTest, ACleanedPoolOrAFilledSpotIsNoTargetAgain) {
  open();
  playUntil("cleaner: pool 2");
  waitReady(4);
  ASSERT_FALSE(HasFailure());
  down(thumbAt(4));
  move(kPool[1]);
  EXPECT_EQ(knee->getBloodStep(), 1);
  EXPECT_EQ(knee->getBloodCount(), 1);
  move(kPool[2]);
  EXPECT_EQ(knee->getBloodCount(), 3);
  up(kPool[2]);

  play("retractor", "cement: spot 2");
  waitReady(7);
  ASSERT_FALSE(HasFailure());
  down(thumbAt(7));
  move(kSpot[1]);
  EXPECT_EQ(knee->getCementStep(), 1);
  EXPECT_EQ(knee->getCementCount(), 1);
  move(kSpot[2]);
  EXPECT_EQ(knee->getCementCount(), 2);
  up(kSpot[2]);
}

// Where two pools or two spots lie under one probe, one move cleans or fills
// both; the tool is then retired or ready again as after two moves.
TEST_F(KneeTest, OneMoveServesEveryTargetItCovers) {
  open();
  playUntil("cleaner: pool 1");
  waitReady(4);
  ASSERT_FALSE(HasFailure());
  node("bloodPool2")->setPosition(node("bloodPool1")->getPosition() + Vec2(20, 0));
  carry(thumbAt(4), kPool[1]);
  EXPECT_EQ(knee->getBloodCount(), 3);
  stepSeconds(2.3);
  EXPECT_EQ(node("bloodPool1")->getScale(), 0.f);
  EXPECT_EQ(node("bloodPool2")->getScale(), 0.f);
  // Both pools are clean: the cleaner is retired, never ready in between.
  for (int i = 0; i < 40; ++i) {
    step();
    EXPECT_NE(code(4), 255);
  }
  EXPECT_EQ(code(4), 250);

  play("retractor", "cement: spot 1");
  waitReady(7);
  ASSERT_FALSE(HasFailure());
  node("spotMark3")->setPosition(node("spotMark1")->getPosition());
  carry(thumbAt(7), kSpot[1]);
  EXPECT_EQ(knee->getCementCount(), 2);
  stepSeconds(2.3);
  EXPECT_EQ(node("cementFill1")->getScale(), 1.f);
  EXPECT_EQ(node("cementFill3")->getScale(), 1.f);
  // Spot 2 is left: the gun is ready for it at 2.7 s.
  waitReady(7, 0.5);
  carry(thumbAt(7), kSpot[2]);
  EXPECT_EQ(knee->getCementCount(), 4);
}

TEST_F(KneeTest, OneTouchTakesOnePlate) {
  open();
  playUntil("plate 1");
  ASSERT_FALSE(HasFailure());
  node("plateThumb2")->setPosition(kPlateOnTray[1]);
  down(kPlateOnTray[1]);
  EXPECT_EQ(knee->getPlateStep(), 3);
  EXPECT_FALSE(node("plateThumb1")->isVisible());
  EXPECT_TRUE(node("plateThumb2")->isVisible());
  move(kPlateMark[1]);
  EXPECT_EQ(knee->getPlateCount(), 1);
  EXPECT_EQ(node("plate1")->getOpacity(), 254);
  EXPECT_EQ(placeOf("plate2"), Vec2(2000, 2000));
  up(kPlateMark[1]);
}

TEST_F(KneeTest, TheDrillBoresOnlyTheBoneInTurn) {
  open();
  playUntil("drill: bone 2");
  waitReady(6);
  ASSERT_FALSE(HasFailure());
  down(thumbAt(6));
  // Bone 1 and bone 3 first: not their turn (the way there keeps off bone 2).
  move({538, 500});
  move(kBone[1]);
  move({699, 480});
  move(kBone[3]);
  EXPECT_EQ(knee->getDrillStep(), 1);
  EXPECT_EQ(effect("driller.mp3"), eng::EffectState::STOPPED);
  move(kBone[2]);
  EXPECT_EQ(knee->getDrillStep(), 2);
  EXPECT_EQ(code(6), 253);
  EXPECT_EQ(effect("driller.mp3"), eng::EffectState::PLAYING);
  up(kBone[2]);
  // The sound stops at the last point, half a second before the drill is home.
  stepSeconds(3.45);
  EXPECT_EQ(effect("driller.mp3"), eng::EffectState::PLAYING);
  stepSeconds(0.1);
  EXPECT_EQ(effect("driller.mp3"), eng::EffectState::STOPPED);
  EXPECT_EQ(code(6), 253);
  stepSeconds(0.5);
  EXPECT_EQ(code(6), 255);
  EXPECT_EQ(knee->getDrillBone(), 1);
  // The ring moved on to bone 3.
  EXPECT_EQ(placeOf("ringMark1"), Vec2(732, 330));
  EXPECT_TRUE(node("ringMark1")->isVisible());
}

TEST_F(KneeTest, ToolLoopsFallSilentWhenTheSceneIsLeft) {
  open();
  playUntil("drill: bone 2");
  waitReady(6);
  carry(thumbAt(6), kBone[2]);
  ASSERT_EQ(effect("driller.mp3"), eng::EffectState::PLAYING);
  director()->pushScene(eng::Scene::create());
  step();
  EXPECT_EQ(effect("driller.mp3"), eng::EffectState::PAUSED);
  director()->popScene();
  step();
  EXPECT_EQ(effect("driller.mp3"), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_EQ(effect("driller.mp3"), eng::EffectState::STOPPED);
}

TEST_F(KneeTest, TheMarkersPenLoopStopsWithTheLineAndWithTheScene) {
  open();
  playUntil("marker");
  waitReady(2);
  carry(thumbAt(2), kIncisionTop);
  ASSERT_EQ(effect("Pen.mp3"), eng::EffectState::PLAYING);
  // Another sound goes on when the line ends: only the pen's loop stops.
  const unsigned other = audio()->playEffect("heartbeat.mp3", true);
  stepSeconds(3.1);
  EXPECT_EQ(effect("Pen.mp3"), eng::EffectState::STOPPED);
  EXPECT_EQ(audio()->getEffectState(other), eng::EffectState::PLAYING);
  audio()->stopEffect(other);

  waitReady(3);
  carry(thumbAt(3), kIncisionTop);
  ASSERT_EQ(effect("Pen.mp3"), eng::EffectState::PLAYING);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_EQ(effect("Pen.mp3"), eng::EffectState::STOPPED);
}

TEST_F(KneeTest, TheNeedleSewsOnItsOwnAndTheLevelPaysOnce) {
  open();
  playUntil("needle");
  waitReady(9);
  ASSERT_FALSE(HasFailure());
  const int before = coins();
  down(thumbAt(9));
  move(kFirstStitch);
  EXPECT_EQ(code(9), 253);
  // Moving the finger during the sewing steers nothing; its thumb takes no touch.
  stepSeconds(2);
  move(kOffTarget);
  EXPECT_NE(knee->useToolOf(9)->getPosition(), kOffTarget);
  up(kOffTarget);
  tap(thumbAt(9));
  EXPECT_EQ(code(9), 253);

  waitFor([&] { return node("stitch23")->isVisible(); }, 16, "the last stitch");
  for (int k = 1; k <= 23; ++k) EXPECT_TRUE(node("stitch" + std::to_string(k))->isVisible()) << k;
  EXPECT_EQ(effect("taka_levena.mp3"), eng::EffectState::STOPPED);
  waitFor([&] { return hud->Next_Btn->getPosition() == Vec2(974, 610); }, 3, "the next button");
  EXPECT_EQ(code(9), 253);
  stepSeconds(4);
  EXPECT_EQ(coins(), before + 1000);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  EXPECT_EQ(knee->thumbOf(9)->getPosition(), Vec2(1423, 213));
}

// The marker draws its line on its own once it meets the incision: a finger
// that rests on the glass then holds nothing, and another finger takes the
// scalpel as soon as it is lit, as after a lifted finger.
TEST_F(KneeTest, AFingerRestingAfterTheMarkersHitLetsAnotherFingerTakeTheScalpel) {
  for (const bool rests : {false, true}) {
    SCOPED_TRACE(rests ? "resting" : "lifted");
    open();
    resetStages();
    playUntil("marker");
    waitReady(2);
    down(thumbAt(2));
    move(kIncisionTop);
    EXPECT_NE(code(2), 254);
    if (!rests) up(kIncisionTop);
    waitReady(3);
    down(thumbAt(3), 2);
    EXPECT_EQ(code(3), 254) << "the scalpel is not taken";
    move(kIncisionTop, 2);
    up(kIncisionTop, 2);
    EXPECT_NE(code(3), 254);
    up(kIncisionTop);
    EXPECT_NE(code(3), 255);
  }
}

}  // namespace
}  // namespace knee_test
