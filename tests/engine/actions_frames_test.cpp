// Frame animations and progress actions. A frame animation played once leaves
// its last image on the sprite, and the sprite's box follows that image: the
// game hit-tests such sprites afterwards. Progress actions drive the stitch and
// cut lines of the surgeries.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "actions_fixture.h"
#include "eng/log.h"
#include "eng/sprite.h"
#include "eng/ui.h"

using namespace eng;
using actions_test::ActionTest;
using actions_test::kFrame;
using actions_test::runToEnd;

namespace {

const std::vector<std::string> kBadge = {"act_badge_1.png", "act_badge_2.png", "act_badge_3.png",
                                         "act_badge_4.png"};

class FrameTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    table_ = (std::filesystem::temp_directory_path() /
              ("actions_frames_sizes-" + std::to_string(::getpid()) + ".txt"))
                 .string();
    std::ofstream out(table_);
    out << "act_badge_1.png 40 40\nact_badge_2.png 42 44\nact_badge_3.png 46 48\n"
           "act_badge_4.png 50 60\nact_tool.png 90 30\nact_bar.png 200 20\n";
    out.close();
    ASSERT_TRUE(TextureCache::getInstance()->loadSizeTable(table_));
  }
  void TearDown() override {
    ActionTest::TearDown();
    std::remove(table_.c_str());
  }
  Sprite* addSprite(const std::string& file) {
    Sprite* s = Sprite::create(file);
    scene_->addChild(s);
    return s;
  }
  std::string table_;
};

TEST_F(FrameTest, PlayedOnceItStepsThroughItsFramesAndLeavesTheLastWithItsSize) {
  Sprite* s = addSprite("act_tool.png");
  s->runAction(Animate::create(Animation::createWithFiles(kBadge, 0.16f)));
  // Frame k shows from k * 0.16 s on: frames 1, 10, 20 and 29 at 60 per second.
  const int firstFrameOf[] = {1, 10, 20, 29};
  int f = 0;
  for (int k = 0; k < 4; ++k) {
    for (; f < firstFrameOf[k] - 1; ++f) frames(1);
    if (k > 0) {
      EXPECT_EQ(s->getTextureFile(), kBadge[size_t(k - 1)]) << "frame " << f;
    }
    frames(1);
    ++f;
    EXPECT_EQ(s->getTextureFile(), kBadge[size_t(k)]) << "frame " << f;
  }
  frames(39 - f - 1);
  EXPECT_EQ(s->getNumberOfRunningActions(), 1u);
  frames(1);  // 0.65 s: done
  EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(s->getTextureFile(), "act_badge_4.png");
  EXPECT_EQ(s->getContentSize(), Size(50, 60));
  EXPECT_EQ(s->getBoundingBox().size, Size(50, 60));
}

TEST_F(FrameTest, FrameChangesOnTheExactStepItIsDue) {
  Sprite* s = addSprite("act_tool.png");
  s->runAction(Animate::create(Animation::createWithFiles(kBadge, 0.2f)));
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    frames(5, 0.04f);  // five steps of 0.04f fall a hair short of 0.2 s
    seen.push_back(s->getTextureFile());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{kBadge[1], kBadge[2], kBadge[3], kBadge[3]}));
}

TEST_F(FrameTest, RestoreOriginalFramePutsTheFirstImageBack) {
  Sprite* s = addSprite("act_tool.png");
  RefPtr<Animation> anim(Animation::createWithFiles(kBadge, 0.1f));
  anim->setRestoreOriginalFrame(true);
  s->runAction(Animate::create(anim.get()));
  frames(23);
  EXPECT_EQ(s->getTextureFile(), "act_badge_4.png");
  frames(1);
  EXPECT_EQ(s->getTextureFile(), "act_tool.png");
  EXPECT_EQ(s->getContentSize(), Size(90, 30));

  // Stopped half-way by its owner, it restores as well.
  RefPtr<Animate> a(Animate::create(anim.get()));
  a->startWithTarget(s);
  a->step(0.25f);
  EXPECT_EQ(s->getTextureFile(), "act_badge_3.png");
  a->stop();
  EXPECT_EQ(s->getTextureFile(), "act_tool.png");
}

// The level select's badge: four frames at 0.16 s repeated 4294967295 times.
TEST_F(FrameTest, BadgeLoopsForTheLifeOfTheScreen) {
  Sprite* s = addSprite("act_badge_1.png");
  s->runAction(Repeat::create(Animate::create(Animation::createWithFiles(kBadge, 0.16f)),
                              4294967295u));
  frames(60 * 60 * 10);  // ten minutes
  EXPECT_EQ(s->getNumberOfRunningActions(), 1u);
  // 600 s is 0.32 s into a 0.64 s loop: the third frame has just come up.
  EXPECT_EQ(s->getTextureFile(), "act_badge_3.png");
  frames(10);
  EXPECT_EQ(s->getTextureFile(), "act_badge_4.png");
  frames(10);
  EXPECT_EQ(s->getTextureFile(), "act_badge_1.png");
}

TEST_F(FrameTest, ReversePlaysTheFramesBackwardsAndCloneIsIndependent) {
  Sprite* s = addSprite("act_tool.png");
  RefPtr<Animate> fwd(Animate::create(Animation::createWithFiles(kBadge, 0.1f)));
  RefPtr<Animate> back(fwd->reverse());
  ASSERT_TRUE(back);
  back->startWithTarget(s);
  back->step(0.05f);
  EXPECT_EQ(s->getTextureFile(), "act_badge_4.png");
  while (!back->isDone()) back->step(0.05f);
  EXPECT_EQ(s->getTextureFile(), "act_badge_1.png");
  EXPECT_EQ(s->getContentSize(), Size(40, 40));

  RefPtr<Animate> copy(fwd->clone());
  copy->getAnimation()->setRestoreOriginalFrame(true);
  EXPECT_FALSE(fwd->getAnimation()->getRestoreOriginalFrame());
  EXPECT_FLOAT_EQ(copy->getDuration(), 0.4f);
}

TEST_F(FrameTest, AnimateOnAPlainNodeIsHarmless) {
  LogCapture logs;
  Node* n = addNode();
  n->runAction(Animate::create(Animation::createWithFiles(kBadge, 0.1f)));
  frames(30);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(logs.count("not a sprite"), 1);
}

TEST_F(FrameTest, ProgressActionsDriveTheTimerAndEndOnTheirValue) {
  ProgressTimer* line = ProgressTimer::create(Sprite::create("act_bar.png"));
  line->setType(ProgressTimer::Type::BAR);
  scene_->addChild(line);
  line->setPercentage(100.f);
  // A guide line wiped away: from 100 down to 0, not wrapped round to 0 first.
  line->runAction(Sequence::create(DelayTime::create(1.f), ProgressTo::create(2.f, 0.f)));
  frames(120);
  EXPECT_NEAR(line->getPercentage(), 50.f, 0.01f);
  frames(60);
  EXPECT_EQ(line->getPercentage(), 0.f);

  line->runAction(ProgressFromTo::create(0.5f, 15.f, 40.f));
  frames(1);
  EXPECT_NEAR(line->getPercentage(), 15.f + 25.f / 30.f, 1e-3f);
  frames(29);
  EXPECT_EQ(line->getPercentage(), 40.f);

  RefPtr<ProgressFromTo> back(ProgressFromTo::create(0.5f, 15.f, 40.f)->reverse());
  runToEnd(back.get(), line, kFrame);
  EXPECT_EQ(line->getPercentage(), 15.f);
}

}  // namespace
