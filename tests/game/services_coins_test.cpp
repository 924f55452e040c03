// The coin economy: the level-end reward by hearts, spending with flying coins,
// and a reward that survives leaving the level while its coins are in the air.
#include "services/services_common.h"
#include "services_hud_support.h"

namespace services_test {
namespace {

// Each coin is worth 200: three hearts send five coins and turn 1000 into 2000, no hearts send
// none and leave the balance alone.
TEST_F(HudTest, LevelEndRewardDependsOnTheHeartsLeft) {
  const struct {
    int hearts, coins;
  } cases[] = {{3, 5}, {2, 4}, {1, 3}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hearts);
    coin_panal* hud = openLevel(c.hearts, 1000);
    // The trace grows over all cases, so sounds are counted from this mark on.
    size_t mark = lines.size();
    hud->Money_Get();
    stepSeconds(0.15 + 0.5 + 0.05);
    // Coin by coin: the first has landed, the others are on their way.
    EXPECT_EQ(Total_Coin, c.coins > 0 ? 1200 : 1000);
    // Coins follow each other by 0.15 s. With five, the first is due at 0.65 s and the last at
    // 1.25 s, inside the 1.45 s waited in total.
    stepSeconds(0.15 * c.coins);
    EXPECT_EQ(timesPlayed("paper_recycle-01k.mp3", mark), c.coins);
    EXPECT_EQ(Total_Coin, 1000 + 200 * c.coins);
    EXPECT_EQ(hud->Coin_Label->getString(), std::to_string(Total_Coin));
    EXPECT_EQ(storedOnDisk("TotalGameCoin"), 1000 + 200 * c.coins);
  }
}

// A balance near the most an int holds stops there instead of wrapping to a
// large debt; spending never goes below nothing.
TEST_F(HudTest, CoinArithmeticStaysInRange) {
  // The reward case starts 300 short of the limit and is worth 1000, so the second coin of 200
  // already has to be cut. The spending case asks for ten coins of 10 with only 50 held.
  constexpr int kMax = services::kMaxCoins;
  enum Play { Reward, VideoBonus, Spend };
  const struct {
    const char* name;
    int coins;
    Play play;
    int want;
  } cases[] = {
      {"level-end reward", kMax - 300, Reward, kMax},
      {"video bonus", kMax - 500, VideoBonus, kMax},
      {"spending more than is held", 50, Spend, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    coin_panal* hud = openLevel(3, c.coins);
    if (c.play == Reward) {
      hud->Money_Get();
      stepSeconds(2);
    } else if (c.play == VideoBonus) {
      services::openVideoPopup(hud->Video_Popup);  // as a locked tool opens it
      stepSeconds(0.6);
      // Nothing is stepped afterwards, so the bonus must be booked and stored by the time the tap
      // is done.
      tap(hud->Watch_Btn);
    } else {
      passvaluegobel = 10;
      hud->Coin_Reduce(eng::Vec2(100, 404), 10);
      stepSeconds(2);
    }
    EXPECT_EQ(Total_Coin, c.want);
    EXPECT_EQ(hud->Coin_Label->getString(), std::to_string(c.want));
    EXPECT_EQ(storedOnDisk("TotalGameCoin"), c.want);
  }
}

// The clock starts at 360 s, so 100 s of play leave 04:20. The 300 s after the reward would run
// past zero if the countdown still went on, costing a heart and bringing a new HUD.
TEST_F(HudTest, AFinishedLevelCannotTimeOut) {
  coin_panal* hud = openLevel(3);
  stepSeconds(100);
  hud->Money_Get();
  stepSeconds(300);
  EXPECT_EQ(currentHud(), hud);
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 3);
  EXPECT_EQ(clock(hud), "04:20");
}

// The price per coin comes from passvaluegobel, which must be set before Coin_Reduce: 32 takes 320
// over ten coins. A value of 0 is not free but takes 10 per coin, 100 in all.
TEST_F(HudTest, SpendingTakesATenthOfThePricePerFlyingCoin) {
  const struct {
    int perCoin, taken;
  } cases[] = {{32, 320}, {0, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perCoin);
    coin_panal* hud = openLevel(3, 1000);
    eng::LogCapture log;
    passvaluegobel = c.perCoin;
    hud->Coin_Reduce(eng::Vec2(100, 404), 10);
    step();
    EXPECT_EQ(hud->Coin_Pool[0]->getPosition(), eng::Vec2(hud->Money_Panel->getPositionX() - 84, 744));
    stepSeconds(1.6);
    // The last coin's share is still missing at 1.6 s and gone at 1.7 s, so the balance falls coin
    // by coin.
    EXPECT_GT(Total_Coin, 1000 - c.taken);
    stepSeconds(0.1);
    EXPECT_EQ(Total_Coin, 1000 - c.taken);
    EXPECT_EQ(hud->Coin_Pool[9]->getPosition(), eng::Vec2(100, 404));
    EXPECT_EQ(log.count("Total_Coin---"), 10);
    EXPECT_EQ(log.count("Total_Coin---" + std::to_string(1000 - c.taken)), 1);
    EXPECT_EQ(storedOnDisk("TotalGameCoin"), 1000 - c.taken);
  }
}

// By the button no coin has landed after 0.3 s; by the other way, at 0.7 s, one has and four are
// in the air. Both must end at the full 2000.
TEST_F(HudTest, LeavingWhileRewardCoinsFlyKeepsTheWholeReward) {
  for (bool byNextButton : {true, false}) {
    SCOPED_TRACE(byNextButton ? "next button" : "exit pop-up's way out");
    coin_panal* hud = openLevel(3, 1000);
    hud->Enter_Next_Btn();
    hud->Money_Get();
    if (byNextButton) {
      stepSeconds(0.3);
      tap(hud->Next_Btn);
      stepSeconds(0.4);
      ASSERT_EQ(runningLayerClass(), "Loading_Screen");
    } else {
      stepSeconds(0.7);
      director()->replaceScene(eng::Scene::create());
      step();
    }
    EXPECT_EQ(storedOnDisk("TotalGameCoin"), 2000);
    EXPECT_EQ(Total_Coin, 2000);
    // Two more seconds show that no coin left over from the old scene is paid a second time.
    step(120);
    EXPECT_EQ(store()->getIntegerForKey("TotalGameCoin"), 2000);
  }
}

}  // namespace
}  // namespace services_test
