// The blood sample of tool 2: its pop-up counts from 0 to 100 in about 10 s and
// closes, and the cotton is lit 3 s after the count ends. Ending the sample's
// alarm, like ending the gel's cream, stops that loop alone: any other sound
// (a praise voice, a coin, the HUD's alarm) plays on.
#include "neck_support.h"

namespace neck_test {
namespace {

eng::AudioEngine* audio() { return eng::AudioEngine::getInstance(); }

std::string sampleText(Neck_Surgery_View* neck) {
  auto* popup = neck->getChildByName("samplePopup");
  auto* label = popup ? dynamic_cast<eng::Label*>(popup->getChildByName("sampleLabel")) : nullptr;
  return label ? label->getString() : "?";
}

TEST_F(NeckTest, SampleCountsToAHundredThenClosesAndLightsTheCotton) {
  open();
  playUntil("sample");
  waitReady(2);
  tap(thumbAt(2));
  auto* popup = node("samplePopup");
  EXPECT_EQ(sampleText(neck), "0");
  EXPECT_EQ(stepNo(), 5);
  EXPECT_EQ(lock(), Neck_Surgery_View::kSampleRuns);

  // One tick every 0.1 s from 0.5 s after the pick, each shown as it comes.
  int frames = 0;
  int last = 0;
  while (neck->getSampleCount() < 100 && frames < 60 * 12) {
    step();
    ++frames;
    ASSERT_LE(neck->getSampleCount(), last + 1);
    last = neck->getSampleCount();
    ASSERT_EQ(sampleText(neck), std::to_string(last));
  }
  EXPECT_EQ(last, 100);
  EXPECT_NEAR(frames / 60.0, 10.5, 0.1);
  EXPECT_EQ(popup->getScale(), 1.f);
  // Touches wait for the sample: the thumbs do not answer.
  tap(thumbAt(3));
  EXPECT_EQ(lock(), Neck_Surgery_View::kSampleRuns);

  // It stops at 100; the pop-up closes and the cotton comes 3 s after the count.
  stepSeconds(2.6);
  EXPECT_EQ(neck->getSampleCount(), 100);
  EXPECT_EQ(sampleText(neck), "100");
  EXPECT_EQ(popup->getScale(), 0.f);
  EXPECT_EQ(code(3), 240);
  waitReady(3, 0.6);
  EXPECT_EQ(neck->getSampleCount(), 100);
  EXPECT_EQ(code(2), 254);
}

TEST_F(NeckTest, SampleEndStopsItsOwnAlarmOnly) {
  open();
  playUntil("sample");
  waitReady(2);
  tap(thumbAt(2));
  stepSeconds(0.6);
  const unsigned alarm = neck->loopOf(2).id();
  ASSERT_NE(alarm, 0u);
  ASSERT_EQ(audio()->getEffectFile(alarm), "watchAlarm.mp3");
  // Stands for the HUD's 0:10 alarm, which loops while the level runs.
  const unsigned other = audio()->playEffect("Time_Alarm.mp3", true);
  waitFor([&] { return neck->getSampleCount() == 100; }, 12, "the count");
  EXPECT_EQ(audio()->getEffectState(alarm), eng::EffectState::STOPPED);
  EXPECT_EQ(audio()->getEffectState(other), eng::EffectState::PLAYING);
}

TEST_F(NeckTest, GelEndStopsItsOwnCreamOnly) {
  open();
  playUntil("gel");
  waitReady(6);
  carry(thumbAt(6), kGel);
  stepSeconds(1.2);
  const unsigned cream = neck->loopOf(6).id();
  ASSERT_NE(cream, 0u);
  ASSERT_EQ(audio()->getEffectFile(cream), "rubbing_cream.mp3");
  const unsigned other = audio()->playEffect("Time_Alarm.mp3", true);
  stepSeconds(2);
  EXPECT_EQ(audio()->getEffectState(cream), eng::EffectState::STOPPED);
  EXPECT_EQ(audio()->getEffectState(other), eng::EffectState::PLAYING);
  EXPECT_EQ(node("gelSpot")->getScale(), 1.f);
}

}  // namespace
}  // namespace neck_test
