// The ribs scene: buying its two locked tools, letting go off target for each
// kind of step, touches while locked, and the steps whose rules are risky (the
// rub and the cut keep their progress, the carried bone piece is taken up by the
// next finger, one touch takes one plate or screw, the screwdriver's pairs).
#include "ribs_support.h"

#include "app/globals.h"
#include "eng/audio.h"
#include "eng/label.h"

namespace ribs_test {
namespace {

// ---------------------------------------------------------------- purchases
struct PurchaseCase {
  int tool;
  int price;
  // The stage just before the thumb can be bought, and the coins spent before it.
  const char* stage;
  int spentBefore;
};

const PurchaseCase kPurchases[] = {
    {1, 320, "syringe: buy", 0},
    {9, 200, "screwdriver: buy", 320},
};

class RibsPurchase : public RibsTest, public ::testing::WithParamInterface<PurchaseCase> {};

std::string priceShown(const eng::Node* thumb) {
  for (eng::Node* child : thumb->getChildren()) {
    if (auto* l = dynamic_cast<eng::Label*>(child)) return l->getString();
  }
  return "";
}

TEST_P(RibsPurchase, ExactlyThePriceBuysAndTheNextTouchPicks) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price);
  playUntil(c.stage);
  waitStep(c.tool == 1 ? 0 : 31, 8);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(priceShown(ribs->thumbOf(c.tool)), std::to_string(c.price));
  ASSERT_TRUE(ribs->isLocked(c.tool));
  const int before = stepNo();

  tap(thumbAt(c.tool));
  EXPECT_FALSE(ribs->isLocked(c.tool));
  EXPECT_FALSE(TimerManage);
  // The purchase never picks; touches stay busy for 2 s and a release reads nothing.
  EXPECT_EQ(stepNo(), before);
  EXPECT_NE(lock(), 0);
  down(thumbAt(c.tool));
  EXPECT_EQ(stepNo(), before);
  up(thumbAt(c.tool));
  stepSeconds(2);
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(lock(), 0);
  down(thumbAt(c.tool));
  EXPECT_EQ(stepNo(), before + 1);
}

TEST_P(RibsPurchase, OneCoinLessOffersTheVideoAndChargesNothing) {
  const PurchaseCase& c = GetParam();
  open(c.spentBefore + c.price - 1);
  // For the screwdriver the syringe takes its 320 first; one coin is missing then.
  playUntil(c.stage);
  waitStep(c.tool == 1 ? 0 : 31, 8);
  ASSERT_FALSE(HasFailure());
  tap(thumbAt(c.tool));
  EXPECT_TRUE(TimerManage);
  EXPECT_TRUE(ribs->isLocked(c.tool));
  stepSeconds(2.1);
  EXPECT_EQ(coins(), c.price - 1);
  EXPECT_EQ(hud->Video_Popup->getPosition(), Vec2(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Tools, RibsPurchase, ::testing::ValuesIn(kPurchases),
                         [](const auto& info) { return "tool" + std::to_string(info.param.tool); });

TEST_F(RibsTest, ElevenBlanksWaitHiddenAndNineThumbsCarryAPriceTag) {
  open();
  for (int n = 1; n <= 11; ++n) {
    SCOPED_TRACE(n);
    eng::Node* blank = node("thumbBlank" + std::to_string(n));
    ASSERT_NE(blank, nullptr);
    EXPECT_FALSE(blank->isVisible());
    EXPECT_EQ(blank->getPosition(), Vec2(90, std::array<float, 3>{450, 275, 100}[(n - 1) % 3]));
    EXPECT_EQ(ribs->thumbOf(n)->getChildByName("priceLabel" + std::to_string(n)) != nullptr, n <= 9);
    EXPECT_EQ(ribs->thumbOf(n)->getChildrenCount(), n <= 9 ? 2u : 0u);
  }
}

TEST_F(RibsTest, TheScrewdriverIsBoughtOnlyAtItsStep) {
  open();
  playUntil("tweezers: new bone");
  waitStep(26, 6);
  tap(thumbAt(9));
  EXPECT_TRUE(ribs->isLocked(9));
  EXPECT_EQ(coins(), 1500 - 320);
  EXPECT_EQ(lock(), 0);
}

// ---------------------------------------------------------------- releases off target
struct ReleaseCase {
  const char* stage;
  int thumb;
  int held;
  int back;
};

// A tool dragged to a target (syringe, marker, clamp, needle), a tool on a tray
// (tweezers), a rub (spray) and a cut (bone cutter).
const ReleaseCase kReleases[] = {
    {"syringe: fill", 1, 1, 0},  {"marker", 3, 11, 10},          {"clamp", 5, 15, 14},
    {"spray", 6, 20, 19},        {"tweezers: piece", 7, 22, 21}, {"cutter", 8, 25, 24},
    {"tweezers: new bone", 7, 27, 26}, {"needle", 10, 39, 38},
};

class RibsRelease : public RibsTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(RibsRelease, ToolGoesHomeAndTheStepCanBeTriedAgain) {
  const ReleaseCase& c = GetParam();
  open();
  playUntil(c.stage);
  waitLit(c.thumb, c.back, 16);
  ASSERT_FALSE(HasFailure());
  down(thumbAt(c.thumb));
  ASSERT_EQ(stepNo(), c.held);
  // The thumb leaves the rail with its tool; its blank stands in its place.
  eng::Node* blank = node("thumbBlank" + std::to_string(c.thumb));
  EXPECT_FALSE(ribs->thumbOf(c.thumb)->isVisible());
  EXPECT_TRUE(blank->isVisible());
  EXPECT_EQ(blank->getPosition(), thumbAt(c.thumb));
  const eng::Node* tool = ribs->useToolOf(c.thumb);
  move(kOffTarget);
  EXPECT_EQ(tool->getPosition(), kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(stepNo(), c.back);
  EXPECT_NE(lock(), 0);
  stepSeconds(0.45);
  EXPECT_FALSE(ribs->thumbOf(c.thumb)->isVisible());
  stepSeconds(0.1);
  EXPECT_TRUE(ribs->thumbOf(c.thumb)->isVisible());
  EXPECT_FALSE(blank->isVisible());
  EXPECT_EQ(tool->getPosition(), thumbAt(c.thumb));
  EXPECT_FALSE(tool->isVisible());
  EXPECT_EQ(node("thumbGlow")->getPosition(), thumbAt(c.thumb));
  stepSeconds(0.1);
  EXPECT_EQ(lock(), 0);
  // Taken again, it does its step.
  down(thumbAt(c.thumb));
  EXPECT_EQ(stepNo(), c.held);
}

INSTANTIATE_TEST_SUITE_P(Steps, RibsRelease, ::testing::ValuesIn(kReleases),
                         [](const auto& info) { return "step" + std::to_string(info.param.held); });

TEST_F(RibsTest, RubLetGoStopsItsLoopAndKeepsTheProgress) {
  open();
  playUntil("swab: rub");
  waitStep(8, 3);
  down(kWetSwab);
  for (int i = 0; i < 100; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  const unsigned loop = ribs->loopOf(2).id();
  ASSERT_NE(loop, 0u);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
  EXPECT_EQ(node("iodineLayer")->getOpacity(), 100);
  up(kRubFinger);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::STOPPED);
  EXPECT_EQ(stepNo(), 8);
  waitStep(8, 1);
  // Taken up from its thumb, it goes on from there: 145 more end the rub.
  down(thumbAt(2));
  for (int i = 0; i < 144; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  EXPECT_EQ(stepNo(), 9);
  EXPECT_EQ(node("iodineLayer")->getOpacity(), 244);
  EXPECT_EQ(node("progressPanel")->getPosition(), Vec2(0, 0));
  move(kRubFinger);
  EXPECT_EQ(stepNo(), 10);
  EXPECT_EQ(node("iodineLayer")->getOpacity(), 0);
  up(kRubFinger);
}

TEST_F(RibsTest, HeldPlateAndScrewGoBackAloneAndAreNotTakenTwice) {
  open();
  playUntil("plate 2");
  // The plate already set is not on the tray any more: a touch there takes nothing.
  waitStep(29, 3);
  tap(kTrayPlate[1]);
  EXPECT_EQ(stepNo(), 29);
  down(kTrayPlate[2]);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(stepNo(), 29);
  EXPECT_EQ(ribs->getPlateCount(), 1);
  stepSeconds(0.6);
  EXPECT_EQ(node("trayPlate2")->getPosition(), kTrayPlate[2]);
  EXPECT_TRUE(node("trayPlate2")->isVisible());
  playUntil("screw 2");
  waitFor([&] { return ribs->getScrewState() == 2 && lock() == 0; }, 4, "a screw to take");
  down(kTrayScrew[2]);
  move(kOffTarget);
  up(kOffTarget);
  EXPECT_EQ(ribs->getScrewState(), 2);
  EXPECT_EQ(ribs->getScrewCount(), 1);
  stepSeconds(0.6);
  EXPECT_EQ(node("trayScrew2")->getPosition(), kTrayScrew[2]);
  EXPECT_EQ(node("trayScrew2")->getOpacity(), 255);
}

// ---------------------------------------------------------------- special rules
TEST_F(RibsTest, CarriedBonePieceWaitsForTheNextFinger) {
  open();
  playUntil("tweezers: piece");
  waitLit(7, 21, 5);
  down(thumbAt(7));
  stepSeconds(1.1);
  move(kGrabPiece);
  ASSERT_EQ(stepNo(), 23);
  up(kGrabPiece);
  EXPECT_EQ(stepNo(), 23);
  // Another finger's touch start is ignored, but its moves carry the piece on.
  down({600, 400}, 2);
  EXPECT_EQ(stepNo(), 23);
  move(kPieceOnTray, 2);
  EXPECT_EQ(stepNo(), 24);
  up(kPieceOnTray, 2);
}

TEST_F(RibsTest, SecondFingerNeitherMovesNorDropsTheToolInHand) {
  open();
  playUntil("marker");
  waitStep(10, 3);
  down(thumbAt(3), 1);
  move(kOffTarget, 1);
  down(thumbAt(1), 2);
  move(kMarkerStart, 2);
  up(kMarkerStart, 2);
  EXPECT_EQ(stepNo(), 11);
  EXPECT_EQ(ribs->useToolOf(3)->getPosition(), kOffTarget);
  move(kMarkerStart, 1);
  EXPECT_EQ(stepNo(), 12);
  up(kMarkerStart, 1);
}

TEST_F(RibsTest, TouchesAreIgnoredWhileAStepRuns) {
  open();
  playUntil("marker");
  waitStep(10, 3);
  carry(thumbAt(3), kMarkerStart);
  ASSERT_EQ(stepNo(), 12);
  // The line is drawing and page 2 is on its way: no thumb is taken.
  for (double t = 0; t < 3.5; t += 0.5) {
    tap(thumbAt(3));
    tap(thumbAt(1));
    stepSeconds(0.5);
    EXPECT_EQ(stepNo(), 12);
  }
  // The marker's own loop ends with its line; it cuts no other sound.
  EXPECT_EQ(ribs->loopOf(3).id(), 0u);
}

TEST_F(RibsTest, ScrewdriverDrivesTheFirstPairBeforeTheSecond) {
  open();
  playUntil("screwdriver: pair 1");
  waitStep(31, 4);
  down(thumbAt(9));
  move(kDriverPair2);
  EXPECT_EQ(ribs->getDriverPair(), 0);
  move(kDriverPair1);
  EXPECT_EQ(ribs->getDriverPair(), 1);
  up(kDriverPair1);
  waitStep(31, 4);
  down(thumbAt(9));
  move(kDriverPair1);
  EXPECT_EQ(ribs->getDriverPair(), 1);
  move(kDriverPair2);
  EXPECT_EQ(ribs->getDriverPair(), 2);
  up(kDriverPair2);
}

TEST_F(RibsTest, LeavingMidRubSilencesTheLoop) {
  open();
  playUntil("swab: rub");
  waitStep(8, 3);
  down(kWetSwab);
  for (int i = 0; i < 10; ++i) move(kRubFinger + Vec2(float(i % 2), 0));
  const unsigned loop = ribs->loopOf(2).id();
  ASSERT_NE(loop, 0u);
  director()->replaceScene(eng::Scene::create());
  step(2);
  EXPECT_NE(eng::AudioEngine::getInstance()->getEffectState(loop), eng::EffectState::PLAYING);
}

TEST_F(RibsTest, TheLevelPaysOnceAndShowsTheNextButton) {
  open();
  playUntil("");
  ASSERT_FALSE(HasFailure());
  stepSeconds(1.4);
  EXPECT_EQ(hud->Next_Btn->getPosition(), Vec2(974, 610));
  stepSeconds(4);
  EXPECT_EQ(coins(), 1500 - 320 - 200 + 1000);
  EXPECT_EQ(stepNo(), 45);
  for (int k = 1; k <= 15; ++k) EXPECT_TRUE(node("stitch" + std::to_string(k))->isVisible()) << k;
  // The level is over: touches take nothing any more.
  tap(thumbAt(11));
  EXPECT_EQ(stepNo(), 45);
}

}  // namespace
}  // namespace ribs_test
