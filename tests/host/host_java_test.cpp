// The Java side as the host plays it: what each query answers by default and
// after a script changes it, and the rewarded-video reports, which must come
// from another thread and reach the game's listener on the engine thread.
#include <gtest/gtest.h>

#include <thread>

#include "eng/eng.h"
#include "host_fake_app.h"
#include "java_side.h"

namespace {

constexpr const char* kActivity = "org/plumvale/cpp/AppActivity";
constexpr const char* kNative = "org/plumvale/cpp/PromolyNative";
constexpr const char* kSdk = "com/sdk/promoly/PromolyPlumvale";
// JNI signature of a method that takes no arguments and returns a String.
constexpr const char* kText = "()Ljava/lang/String;";

std::string ask(const char* cls, const char* method, const char* sig, std::vector<eng::JavaValue> args = {}) {
  return eng::JavaBridge::toString(eng::JavaBridge::call(cls, method, sig, args));
}

// Plays the engine thread by hand: no application is launched, and time passes only when a test
// calls frames(). A new fixture, and with it a new java_, is made for each test, so changed
// answers do not carry over.
class HostJava : public testing::Test {
 protected:
  void SetUp() override {
    // The fake library entry resets the report log; the application is unused.
    fake::hooks().libraryEntry(nullptr);
    java_.install();
  }
  void TearDown() override {
    java_.uninstall();
    eng::Director::reset();
  }
  // Each step runs one engine frame of 1/60 s and then delivers the reports due at the new time,
  // so 60 steps make one second. Because delivery follows mainLoop, a task posted by a report
  // waits for the next step.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      eng::Director::getInstance()->mainLoop(1.f / 60);
      java_.deliverDue(eng::Director::getInstance()->getTotalTime());
    }
  }
  void set(const std::string& name, const std::string& value) {
    std::string err;
    // A failed ASSERT in a helper leaves only the helper; the test is marked as failed but goes
    // on.
    ASSERT_TRUE(java_.setAnswer(name, value, err)) << err;
  }
  JavaSide java_{fake::hooks()};
};

TEST_F(HostJava, EveryMethodOfTheGameIsAnswered) {
  struct M {
    const char *cls, *method, *sig;
  };
  const M methods[] = {
      {kActivity, "Review_Popup", "()V"},        {kActivity, "AppOpenMethod", "()V"},
      {kActivity, "firebaseEvent", "(Ljava/lang/String;)V"},
      {kActivity, "showSponsorAdsMethod", "()V"}, {kActivity, "showVideoSponsorAdsMethod", "()V"},
      {kActivity, "Show_Level_call", "(I)Ljava/lang/String;"},
      {kNative, "showNativeAds", "()V"},         {kNative, "hideNativeAds", "()V"},
      {kSdk, "isIconLoaded", kText},             {kSdk, "isLoadinterstitialAd", kText},
      {kSdk, "isAlertLoaded", kText},            {kSdk, "ShowAlertAD", "()V"},
      {kSdk, "moreApps", "()V"},                 {kSdk, "RewardVideoAD", "()V"},
      {kSdk, "AppOpenAD", "()V"},                {kSdk, "bannerAdTop", "()V"},
      {kSdk, "bannerHeight", kText},             {kSdk, "bannerAdBottom", "()V"},
      {kSdk, "hideBanner", "()V"},               {kSdk, "interstitialAd", "()V"},
      {kSdk, "showRectangleBanner", "(I)V"},     {kSdk, "rectangleBannerHide", "()V"},
      {kSdk, "showIconAd", "(IIII)V"},
  };
  // Looks the methods up without calling them. EXPECT lets the loop continue, so one run names
  // every method that is missing.
  for (const M& m : methods) {
    eng::JavaMethodInfo info;
    EXPECT_TRUE(eng::JavaBridge::getStaticMethodInfo(info, m.cls, m.method, m.sig)) << m.method;
  }
  // A wrong signature fails as a real lookup would.
  eng::JavaMethodInfo info;
  // The name is right and only the return type differs, so a lookup that compared names alone
  // would be caught here.
  EXPECT_FALSE(eng::JavaBridge::getStaticMethodInfo(info, kSdk, "bannerHeight", "()I"));
}

TEST_F(HostJava, DefaultAnswers) {
  EXPECT_EQ(ask(kSdk, "isLoadinterstitialAd", kText), "YES");
  EXPECT_EQ(ask(kSdk, "isIconLoaded", kText), "NO");
  EXPECT_EQ(ask(kSdk, "isAlertLoaded", kText), "NO");
  EXPECT_EQ(ask(kSdk, "bannerHeight", kText), "0");
  // By default the level number is echoed as text, here 7 as "7".
  EXPECT_EQ(ask(kActivity, "Show_Level_call", "(I)Ljava/lang/String;", {7}), "7");
  // Every call is recorded with its arguments and answer.
  auto calls = eng::JavaStandIn::getInstance()->calls();
  // Five questions were asked above, so the last has index 4. ASSERT stops the test before the
  // indexing below could run past a shorter list.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[4].methodName, "Show_Level_call");
  EXPECT_EQ(std::get<int>(calls[4].args[0]), 7);
  EXPECT_EQ(std::get<std::string>(calls[4].result), "7");
}

TEST_F(HostJava, ChangedAnswers) {
  set("icon", "YES");
  set("overlay", "yes");
  set("banner-height", "90px");
  set("show-level", "Level Five");
  set("interstitial", "YES ");
  // Answers must come back exactly as set, including the lower case of "yes", the unit in "90px"
  // and the trailing space of "YES ".
  EXPECT_EQ(ask(kSdk, "isIconLoaded", kText), "YES");
  EXPECT_EQ(ask(kSdk, "isAlertLoaded", kText), "yes");
  EXPECT_EQ(ask(kSdk, "bannerHeight", kText), "90px");
  // A fixed text replaces the echo, so the argument 5 no longer shows in the answer.
  EXPECT_EQ(ask(kActivity, "Show_Level_call", "(I)Ljava/lang/String;", {5}), "Level Five");
  EXPECT_EQ(ask(kSdk, "isLoadinterstitialAd", kText), "YES ");
  EXPECT_EQ(java_.removeMethod("bannerHeight"), 1);
  eng::JavaMethodInfo info;
  // The same lookup succeeds while the method is present, so the failure here comes from the
  // removal.
  EXPECT_FALSE(eng::JavaBridge::getStaticMethodInfo(info, kSdk, "bannerHeight", kText));
}

TEST_F(HostJava, TheInterstitialIsReadyAfterItsDelay) {
  set("interstitial-delay", "2");
  // 60 frames are 1 s, short of the 2 s delay; the next 60 bring the clock to 2 s, when the answer
  // must change.
  frames(60);
  EXPECT_EQ(ask(kSdk, "isLoadinterstitialAd", kText), "NO");
  frames(60);
  EXPECT_EQ(ask(kSdk, "isLoadinterstitialAd", kText), "YES");
}

TEST_F(HostJava, ARewardVideoIsReportedLaterFromAnotherThread) {
  // The test calls mainLoop itself, so its own thread is the engine thread.
  const auto engine = std::this_thread::get_id();
  // Puts the request at 1/60 s instead of zero. After 59 more frames only 59/60 s have passed
  // since it, and the frame after that completes the second.
  frames(1);
  eng::JavaBridge::call(kSdk, "RewardVideoAD", "()V");
  // One request counts as one pending report, although it leads to two calls, "loaded" and
  // "earned".
  EXPECT_EQ(java_.pendingReports(), 1u);
  frames(59);  // 1 s after the request is not over yet
  EXPECT_TRUE(fake::reportLog().calls.empty());
  frames(1);
  fake::ReportLog log = fake::reportLog();
  // Checked with ASSERT before the loop over the threads, which would pass without testing
  // anything if the log were empty.
  ASSERT_EQ(log.calls, (std::vector<std::string>{"loaded", "earned"}));
  for (auto id : log.callThreads) EXPECT_NE(id, engine);
  // The game's export handed the listener call over; it runs in the next frame,
  // on the engine thread.
  EXPECT_TRUE(log.delivered.empty());
  frames(1);
  log = fake::reportLog();
  ASSERT_EQ(log.delivered, (std::vector<std::string>{"loaded", "earned"}));
  for (auto id : log.deliveredThreads) EXPECT_EQ(id, engine);
  EXPECT_EQ(java_.pendingReports(), 0u);
}

TEST_F(HostJava, TheOutcomeAndDelayCanBeChanged) {
  struct Case {
    const char* outcome;
    std::vector<std::string> reports;
  };
  const Case cases[] = {{"failed", {"failed"}}, {"loaded", {"loaded"}}, {"none", {}}};
  for (const Case& c : cases) {
    // Clears the log, so that each case sees only its own reports.
    fake::hooks().libraryEntry(nullptr);
    set("reward", c.outcome);
    set("reward-delay", "0.5");
    eng::JavaBridge::call(kSdk, "RewardVideoAD", "()V");
    // 0.5 s is 30 frames; the extra one leaves room for rounding in the summed frame times.
    frames(31);
    EXPECT_EQ(fake::reportLog().calls, c.reports) << c.outcome;
  }
}

TEST_F(HostJava, ACallbackSentNowHasBeenMadeOnReturn) {
  // Needs neither a delay nor a frame: the other thread has finished the call when this returns,
  // so the log can be read at once. The delivery to the listener still takes one frame.
  java_.sendNow(JavaSide::Report::Failed);
  fake::ReportLog log = fake::reportLog();
  ASSERT_EQ(log.calls, std::vector<std::string>{"failed"});
  EXPECT_NE(log.callThreads[0], std::this_thread::get_id());
  frames(1);
  EXPECT_EQ(fake::reportLog().delivered, std::vector<std::string>{"failed"});
}

// From a script: the fake game's reward button asks for a video; the reports
// reach it and the trace shows them.
TEST(HostJavaScript, RewardFlowFromAScript) {
  std::string dir = fake::tempDir("reward");
  // The first tap earns a reward, and java-callback adds a second, hence Reward_earned 2. Setting
  // the outcome to failed affects the later tap, which waits 1.1 s to pass the default delay of 1
  // s. The mark starts the counting anew: RewardVideoAD is expected once after it despite two taps
  // in all, and the earlier "report earned" no longer matches.
  std::string script = fake::writeFile(dir, "s.txt",
                                       "frames 1\n"
                                       "expect not java RewardVideoAD\n"
                                       "tap 600 200\n"
                                       "expect java RewardVideoAD 1\n"
                                       "until setting Reward_earned 1 3\n"
                                       "expect setting Reward_loaded 1\n"
                                       "expect trace \"report earned\"\n"
                                       "java reward failed\n"
                                       "java-callback earned\n"
                                       "frames 1\n"
                                       "expect setting Reward_earned 2\n"
                                       "mark\n"
                                       "tap 600 200\n"
                                       "wait 1.1\n"
                                       "expect setting Reward_failed 1\n"
                                       "expect java RewardVideoAD 1\n"
                                       "expect not trace \"report earned\"\n");
  testing::internal::CaptureStderr();
  // The script's own expectations reach this test only through the exit status; the captured error
  // output is printed if that is not 0.
  int status = fake::run({"--quiet", "--fresh", "--data", dir, "--script", script});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << err;
}

}  // namespace

