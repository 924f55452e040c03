// The thumb-chain code the brain shares with the liver, skin and finger scenes,
// on a two-tool tray: a release scheduled by one step must not free the lock of a
// pick made after it, and a purchase charges what its thumb shows.
#include "brain_support.h"

#include "services/Hand_Indication.h"

namespace brain_test {
namespace {

Hand_Indication* tinyHand = nullptr;
coin_panal* tinyCoins = nullptr;

constexpr surgery::TrayTool kTinyTools[] = {{0, 0}, {330, 0}};

class TinyChain : public surgery::ThumbChainScene {
 public:
  bool init() override {
    if (!eng::Layer::init()) return false;
    surgery::NodeBuilder build(this);
    openServices(tinyHand, tinyCoins, build);
    buildTray(build, kTinyTools, "Thumb%dvek.png", {89, 0, false}, 0);
    addUseTool(build, 1, "Use_1vek.png", {89, 404});
    addUseTool(build, 2, "Use_2vek.png", {89, 244});
    buildProbe(build, {516.87f, 96});
    buildMarks(build, {{700, 500}}, 1.f);
    listenForTouches();
    lightThumb(1);
    return build.ok();
  }

  // A step that ends as the brain's fourth screw does: touches free and the next
  // thumb lit by a call-back at 0.3 s, and a release scheduled for 0.5 s.
  void endStep() {
    touchState.take(2);
    surgery::after(this, 0.3f, [this] { touchState.set(kFree); });
    releaseTouchesAfter(0.5f);
  }

 protected:
  void touchStart(eng::Vec2 p) override {
    if (touchState.value() != kFree) return;
    if (const int n = readyThumbAt(p)) isLocked(n) ? buyTool(n) : pickTool(n);
  }
  void touchMove(eng::Vec2 p) override {
    if (touchState.value() == kInHand && probeMeets(useTool[toolNo], p, {0, 0}, 1, targetMark[1])) {
      touchState.take(2);
    }
  }
  void touchEnd(eng::Vec2) override {
    if (touchState.value() == kInHand && surgery::thumbIs(toolThumb[toolNo], surgery::ThumbInHand)) {
      returnTool(toolNo);
    }
  }
  bool toolInHand() const override {
    return touchState.value() == kInHand && toolNo >= 1 && surgery::thumbIs(toolThumb[toolNo], surgery::ThumbInHand);
  }
};

TEST_F(BrainTest, AReleaseScheduledBeforeAPickDoesNotFreeThePicksLock) {
  auto* scene = eng::Scene::create();
  auto* chain = eng::makeRef<TinyChain>();
  ASSERT_NE(chain, nullptr);
  scene->addChild(chain);
  show<TinyChain>(scene);
  chain->endStep();
  stepSeconds(0.35);
  down(thumbAt(1));
  ASSERT_EQ(chain->getTouchState(), TinyChain::kInHand);
  stepSeconds(0.3);
  EXPECT_EQ(chain->getTouchState(), TinyChain::kInHand) << "the step's release freed the tool in hand";
  move({700, 500});
  EXPECT_EQ(chain->getTouchState(), 2) << "the tool in hand no longer reached its target";
  up({700, 500});
}

TEST_F(BrainTest, APurchaseChargesThePriceItsThumbShows) {
  store()->setIntegerForKey("TotalGameCoin", 1000);
  auto* scene = eng::Scene::create();
  scene->addChild(eng::makeRef<TinyChain>());
  auto* chain = show<TinyChain>(scene);
  chain->thumbOf(2)->setOpacity(surgery::ThumbReady);
  auto* label = dynamic_cast<eng::Label*>(chain->thumbOf(2)->getChildren().back());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getString(), "330");
  stepSeconds(0.2);
  tap(thumbAt(2));
  EXPECT_EQ(chain->getTouchState(), TinyChain::kBuying);
  stepSeconds(2.0);
  EXPECT_EQ(store()->getIntegerForKey("TotalGameCoin"), 670);
  EXPECT_EQ(chain->getTouchState(), TinyChain::kFree);
  EXPECT_FALSE(chain->isLocked(2));
}

}  // namespace
}  // namespace brain_test
