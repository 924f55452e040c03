// The Java side: lookups fail as on a device when nothing answers, every call is
// recorded with its arguments and game time, and an SDK callback from a thread of
// its own reaches game code on the engine thread, at the next frame.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "eng/director.h"
#include "eng/java.h"
#include "eng/log.h"
#include "eng/scene.h"
#include "eng/trace.h"

using eng::JavaBridge;
using eng::JavaMethodInfo;
using eng::JavaStandIn;
using eng::JavaValue;

namespace {

constexpr const char* kSdk = "com/sdk/promoly/PromolyPlumvale";
constexpr const char* kActivity = "org/plumvale/cpp/AppActivity";

// A bool adds as 0 or 1, so n counts just the lines tagged jni; the lookup test expects one such
// line for each failed lookup.
int jniLines(const eng::LogCapture& cap) {
  int n = 0;
  for (const auto& l : cap.lines()) n += l.tag == "jni";
  return n;
}

class Java : public ::testing::Test {
 protected:
  // JavaStandIn is one shared object, so handlers and recorded calls would otherwise pass from
  // test to test. A handler may also hold a reference to a test's local and must be gone before a
  // later test could call it.
  void SetUp() override {
    eng::Director::reset();
    java_ = JavaStandIn::getInstance();
    java_->clear();
  }
  void TearDown() override {
    java_->clear();
    eng::Director::reset();
  }
  JavaStandIn* java_ = nullptr;
};

TEST_F(Java, ALookupWithNoHandlerFailsLikeAMissingMethod) {
  java_->setHandler(kSdk, "bannerHeight", "()Ljava/lang/String;",
                    [](const std::vector<JavaValue>&) { return JavaValue(std::string("90")); });
  eng::LogCapture cap;
  JavaMethodInfo info;
  // Same class and method, other signature: not the same Java method.
  EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, kSdk, "bannerHeight", "()I"));
  EXPECT_FALSE(info.valid);
  EXPECT_EQ(jniLines(cap), 1);
  // An info left invalid by a failed lookup can still be passed on: callStatic answers with an
  // empty value. Between it and the failing call below, only one more jni line is allowed.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(JavaBridge::callStatic(info)));

  JavaValue r = JavaBridge::call(kSdk, "moreApps", "()V");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r));
  EXPECT_EQ(jniLines(cap), 2);
  // Failed lookups leave no record: only calls that reached a handler belong in calls().
  EXPECT_TRUE(java_->calls().empty());

  java_->removeHandler(kSdk, "bannerHeight", "()Ljava/lang/String;");
  EXPECT_FALSE(JavaBridge::getStaticMethodInfo(info, kSdk, "bannerHeight", "()Ljava/lang/String;"));
}

TEST_F(Java, CallsAreRecordedWithArgumentsResultsAndGameTime) {
  auto* d = eng::Director::getInstance();
  d->runWithScene(eng::Scene::create());
  // 30 frames of 1/60 s put the game clock at 0.5 s, which is the gameTime expected of the first
  // recorded call.
  for (int i = 0; i < 30; ++i) d->mainLoop(1.f / 60);

  java_->setHandler(kActivity, "Show_Level_call", "(I)Ljava/lang/String;",
                    [](const std::vector<JavaValue>& args) {
                      return JavaValue("Level " + std::to_string(std::get<int>(args.at(0))));
                    });
  // A void method's handler returns an empty JavaValue, and its trace line below ends after the
  // arguments, while a string result is added as an arrow and quoted text.
  java_->setHandler(kSdk, "showIconAd", "(IIII)V",
                    [](const std::vector<JavaValue>&) { return JavaValue(); });
  std::vector<std::string> traced;
  eng::setTraceSink([&](double, const std::string& cat, const std::string& text) {
    if (cat == "java") traced.push_back(text);
  });

  JavaMethodInfo info;
  ASSERT_TRUE(JavaBridge::getStaticMethodInfo(info, kActivity, "Show_Level_call",
                                              "(I)Ljava/lang/String;"));
  EXPECT_EQ(JavaBridge::toString(JavaBridge::callStatic(info, {7})), "Level 7");
  JavaBridge::call(kSdk, "showIconAd", "(IIII)V", {31, 621, 100, 100});
  // toString does not convert other types: the int 5 comes out as an empty string, not as "5".
  EXPECT_EQ(JavaBridge::toString(JavaValue(5)), "");
  eng::setTraceSink(nullptr);

  auto calls = java_->calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].className, kActivity);
  EXPECT_EQ(calls[0].methodName, "Show_Level_call");
  EXPECT_EQ(calls[0].args, std::vector<JavaValue>{7});
  EXPECT_EQ(calls[0].result, JavaValue(std::string("Level 7")));
  EXPECT_NEAR(calls[0].gameTime, d->getTotalTime(), 1e-9);
  EXPECT_NEAR(calls[0].gameTime, 0.5, 1e-4);
  EXPECT_EQ(calls[1].args, (std::vector<JavaValue>{31, 621, 100, 100}));
  EXPECT_EQ(traced, (std::vector<std::string>{
                        "org/plumvale/cpp/AppActivity.Show_Level_call(I)Ljava/lang/String;(7)"
                        " -> \"Level 7\"",
                        "com/sdk/promoly/PromolyPlumvale.showIconAd(IIII)V(31, 621, 100, 100)"}));

  java_->clearCalls();
  EXPECT_TRUE(java_->calls().empty());
}

TEST_F(Java, ACallbackFromAnotherThreadRunsOnTheEngineThreadAtTheNextFrame) {
  auto* d = eng::Director::getInstance();
  d->runWithScene(eng::Scene::create());
  d->mainLoop(1.f / 60);

  const auto engineThread = std::this_thread::get_id();
  std::thread::id sdkThread, listenerThread;
  uint64_t listenerFrame = 0;
  int listenerRuns = 0;
  std::atomic<bool> lockManage{false};
  java_->setHandler(kSdk, "RewardVideoAD", "()V",
                    [](const std::vector<JavaValue>&) { return JavaValue(); });

  // What the reward export does: flag at once, hand the listener call over.
  java_->sendCallback(
      [&] {
        sdkThread = std::this_thread::get_id();
        lockManage = true;
        JavaBridge::call(kSdk, "RewardVideoAD", "()V");
        // The callback body runs on the other thread, but this inner work is only queued there.
        // The test can read the plain listener variables without a lock because they are written
        // during mainLoop, on its own thread.
        d->postToEngineThread([&] {
          listenerThread = std::this_thread::get_id();
          listenerFrame = d->getTotalFrames();
          ++listenerRuns;
        });
      },
      /*fromOtherThread=*/true);

  EXPECT_NE(sdkThread, engineThread);
  // With no join here, these checks rely on sendCallback returning only after the callback has
  // finished on its own thread.
  EXPECT_TRUE(lockManage);
  EXPECT_EQ(listenerRuns, 0);  // not on the SDK's thread, not before a frame
  const uint64_t before = d->getTotalFrames();
  d->mainLoop(1.f / 60);
  EXPECT_EQ(listenerRuns, 1);
  EXPECT_EQ(listenerThread, engineThread);
  // The count has already gone up when posted work runs, so the listener sees the new frame's
  // number.
  EXPECT_EQ(listenerFrame, before + 1);
  // A second frame shows that posted work leaves the queue once it has run.
  d->mainLoop(1.f / 60);
  EXPECT_EQ(listenerRuns, 1);

  // The off-thread call was recorded, without a game time of its own.
  auto calls = java_->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].gameTime, -1.0);

  // From the engine thread the callback runs inline.
  std::thread::id inlineThread;
  // Without the flag the callback has run by the time sendCallback returns, so no frame is needed
  // before the check.
  java_->sendCallback([&] { inlineThread = std::this_thread::get_id(); });
  EXPECT_EQ(inlineThread, engineThread);
}

TEST_F(Java, ConcurrentCallersAreAllRecorded) {
  std::atomic<int> answered{0};
  java_->setHandler(kSdk, "isIconLoaded", "()Ljava/lang/String;",
                    [&](const std::vector<JavaValue>&) {
                      // Atomic because the handler can be entered from four calling threads. Each
                      // makes 200 calls, so 800 answers and 800 records mean none was lost.
                      ++answered;
                      return JavaValue(std::string("YES"));
                    });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i)
        EXPECT_EQ(JavaBridge::toString(
                      JavaBridge::call(kSdk, "isIconLoaded", "()Ljava/lang/String;")),
                  "YES");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered, 800);
  EXPECT_EQ(java_->calls().size(), 800u);
  // Their trace lines wait for the engine thread; draining them must be safe.
  eng::Director::getInstance()->mainLoop(1.f / 60);
}

}  // namespace
