// The wire contract with the Java side: class paths, methods, signatures, the
// text answers, the icon rectangle and the rewarded-video reports.
#include <climits>
#include <functional>
#include <thread>

#include "app/design.h"
#include "bridges/AdSponsor.h"
#include "bridges/PMYNativeJNI.h"
#include "bridges/Promoly.h"
#include "bridges/PromolyCallbacks.h"
#include "menus_support.h"

namespace menus_test {
namespace {

using MenusBridgesTest = MenusTest;

// One bridge call and the record it must leave on the Java side. The arguments are compared by
// type as well as by value, so a number must arrive as an int and a text as a string.
struct Outgoing {
  std::function<void()> call;
  const char* className;
  const char* method;
  const char* signature;
  std::vector<eng::JavaValue> args;
};

// The signature is part of the contract because JNI looks a static method up by name and signature
// together: a wrong return type there fails at run time, not when the C++ is built.
TEST_F(MenusBridgesTest, EveryCallGoesOutWithItsClassMethodAndSignature) {
  const std::vector<Outgoing> table = {
      {[] { AdSponsor::RateGame(); }, kActivity, "Review_Popup", "()V", {}},
      {[] { AdSponsor::AppOpenMethod(); }, kActivity, "AppOpenMethod", "()V", {}},
      {[] { AdSponsor::setFirebaseEvent("level_3"); }, kActivity, "firebaseEvent",
       "(Ljava/lang/String;)V", {std::string("level_3")}},
      {[] { AdSponsor::showSponsorAds(); }, kActivity, "showSponsorAdsMethod", "()V", {}},
      {[] { AdSponsor::showVideoSponsorAds(); }, kActivity, "showVideoSponsorAdsMethod", "()V", {}},
      {[] { AdSponsor::Show_Level_No(7); }, kActivity, "Show_Level_call", "(I)Ljava/lang/String;", {7}},
      {[] { PMYNativeJNI::showNativeAds(); }, kNative, "showNativeAds", "()V", {}},
      {[] { PMYNativeJNI::hideNativeAds(); }, kNative, "hideNativeAds", "()V", {}},
      {[] { Promoly::isIconADLoaded(); }, kSdk, "isIconLoaded", "()Ljava/lang/String;", {}},
      {[] { Promoly::isInterstitalADLoaded(); }, kSdk, "isLoadinterstitialAd", "()Ljava/lang/String;", {}},
      {[] { Promoly::isOverlayADLoaded(); }, kSdk, "isAlertLoaded", "()Ljava/lang/String;", {}},
      {[] { Promoly::ShowOverlayAD(); }, kSdk, "ShowAlertAD", "()V", {}},
      {[] { Promoly::showMoreApps(); }, kSdk, "moreApps", "()V", {}},
      {[] { Promoly::showRewardAds(); }, kSdk, "RewardVideoAD", "()V", {}},
      {[] { Promoly::showAppOpenAD(); }, kSdk, "AppOpenAD", "()V", {}},
      {[] { Promoly::showBannerAdsTop(); }, kSdk, "bannerAdTop", "()V", {}},
      {[] { Promoly::getBannerHeight(); }, kSdk, "bannerHeight", "()Ljava/lang/String;", {}},
      {[] { Promoly::showBannerAdsBottom(); }, kSdk, "bannerAdBottom", "()V", {}},
      {[] { Promoly::hideBannerAds(); }, kSdk, "hideBanner", "()V", {}},
      {[] { Promoly::showInterstitialAds(); }, kSdk, "interstitialAd", "()V", {}},
      {[] { Promoly::showRectangleBanner(Promoly::BOTTOM); }, kSdk, "showRectangleBanner", "(I)V",
       {int(Promoly::BOTTOM)}},
      {[] { Promoly::hideRectangleBanner(); }, kSdk, "rectangleBannerHide", "()V", {}},
  };
  // Clearing the record before each row makes the count of one mean that this call went out once
  // and brought no other with it. The count is an ASSERT because the lines below index calls[0],
  // which must exist.
  for (const Outgoing& o : table) {
    java()->clearCalls();
    o.call();
    auto calls = java()->calls();
    ASSERT_EQ(calls.size(), 1u) << o.method;
    EXPECT_EQ(calls[0].className, o.className) << o.method;
    EXPECT_EQ(calls[0].methodName, o.method);
    EXPECT_EQ(calls[0].signature, o.signature) << o.method;
    EXPECT_EQ(calls[0].args, o.args) << o.method;
  }
  // The loop drops what the calls return, so this checks that the Java string also makes its way
  // back to the caller.
  EXPECT_EQ(AdSponsor::Show_Level_No(7), "level 7");
}

// With no Java methods registered, a command returns quietly and a query gives its fallback:
// false, 0 or an empty string. The record stays empty, so a failed lookup does not count as a
// call.
TEST_F(MenusBridgesTest, MissingJavaMethodsMakeCommandsNothingAndQueriesFail) {
  java()->clear();
  Promoly::showMoreApps();
  EXPECT_FALSE(Promoly::isIconADLoaded());
  EXPECT_EQ(Promoly::getBannerHeight(), 0);
  EXPECT_EQ(AdSponsor::Show_Level_No(3), "");
  EXPECT_TRUE(java()->calls().empty());
}

// Each text is given to all three queries, so one that read its answer more loosely than the
// others would show up. Case and surrounding spaces both matter, and an empty answer means no.
TEST_F(MenusBridgesTest, OnlyTheExactTextYesIsYes) {
  const std::pair<const char*, bool> cases[] = {
      {"YES", true}, {"yes", false}, {"YES ", false}, {" YES", false}, {"", false}, {"NO", false},
  };
  for (auto [text, want] : cases) {
    answer("isIconLoaded", text);
    answer("isLoadinterstitialAd", text);
    answer("isAlertLoaded", text);
    EXPECT_EQ(Promoly::isIconADLoaded(), want) << '"' << text << '"';
    EXPECT_EQ(Promoly::isInterstitalADLoaded(), want) << '"' << text << '"';
    EXPECT_EQ(Promoly::isOverlayADLoaded(), want) << '"' << text << '"';
  }
}

// Leading spaces and a sign are accepted, and reading stops at the first character that is not a
// digit, so "57.5" gives 57. Text without a number gives 0. A value beyond int is held at the
// nearest limit instead of wrapping, and a negative height is passed on as it is, which callers
// must allow for.
TEST_F(MenusBridgesTest, BannerHeightTextIsReadAsALeadingInteger) {
  const std::pair<const char*, int> cases[] = {
      {"", 0},       {"none", 0},      {"-3", -3},  {"90px", 90},         {"57.5", 57},
      {" 120", 120}, {"+15", 15},      {"-", 0},    {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (auto [text, want] : cases) {
    answer("bannerHeight", text);
    EXPECT_EQ(Promoly::getBannerHeight(), want) << '"' << text << '"';
  }
}

// x and y are the icon's centre in the 1024x768 design, with y upwards; sent is left, top, width
// and height in frame pixels, with y downwards. On a 1920x1080 frame, left is (81 - 50) * 1.875 =
// 58.1, sent as 58, and top is (768 - 97 - 50) * 1.40625 = 873.3, sent as 873. Fractions are cut,
// not rounded: the width 187.5 goes out as 187.
struct IconCase {
  float frameW, frameH;
  bool hide;
  float x, y, w, h;
  std::vector<int> sent;
};

TEST_F(MenusBridgesTest, IconRectangleIsSentInFramePixels) {
  const IconCase cases[] = {
      {1024, 768, false, 81, 97, 100, 100, {31, 621, 100, 100}},
      {1920, 1080, false, 81, 97, 100, 100, {58, 873, 187, 140}},
      {1920, 1080, true, 0, 0, 0, 0, {0, 1080, 0, 0}},
      {1024, 768, true, 0, 0, 0, 0, {0, 768, 0, 0}},
  };
  for (const IconCase& c : cases) {
    // Each case needs a fresh director and view, since the conversion depends on the frame size.
    eng::Director::reset();
    makeView(c.frameW, c.frameH);
    java()->clearCalls();
    if (c.hide)
      Promoly::hideIconAd();
    else
      Promoly::showIconAd(c.x, c.y, c.w, c.h);
    // Hiding has no Java method of its own. It sends an empty rectangle through showIconAd, and
    // its top equals the frame height because y = 0 is the bottom edge.
    auto calls = callsOf("showIconAd");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].signature, "(IIII)V");
    std::vector<int> sent;
    for (auto& a : calls[0].args) sent.push_back(std::get<int>(a));
    EXPECT_EQ(sent, c.sent) << c.frameW << "x" << c.frameH << (c.hide ? " hide" : " show");
  }
}

// Records each report with the thread it arrived on.
struct RecordingListener : PromolyRewardListener {
  // The two lists grow together, so threads[i] is where got[i] arrived. They have no lock, as
  // reports are expected only on the thread that runs the test.
  std::vector<std::string> got;
  std::vector<std::thread::id> threads;
  void note(const char* what) {
    got.push_back(what);
    threads.push_back(std::this_thread::get_id());
  }
  void onRewardAdLoaded() override { note("loaded"); }
  void onRewardAdFailedToLoad() override { note("failed"); }
  void onUserEarnedReward() override { note("earned"); }
};

TEST_F(MenusBridgesTest, ReportsFromAnotherThreadReachTheListenerOnTheEngineThread) {
  makeView();
  RecordingListener listener;
  Promoly::setPromolyRewardListener(&listener);
  // Runs a JNI entry point on another thread, as the SDK does. Environment and class are null, so
  // a report must not use either. The checks that follow at once count on the report having run
  // when sendCallback returns.
  auto sdk = [](void (*report)(void*, void*)) {
    java()->sendCallback([report] { report(nullptr, nullptr); }, /*fromOtherThread=*/true);
  };
  sdk(Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardADLoaded);
  // Set at once on the SDK's thread; the listener waits for the engine.
  EXPECT_TRUE(LockManage.load());
  // The flag is set directly, but the listener is called only from the engine's step. Three
  // reports queued before one step must arrive in the order they were sent.
  EXPECT_TRUE(listener.got.empty());
  sdk(Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardAdFailedToLoad);
  sdk(Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward);
  step();
  EXPECT_EQ(listener.got, std::vector<std::string>({"loaded", "failed", "earned"}));
  for (auto id : listener.threads) EXPECT_EQ(id, std::this_thread::get_id());

  // Removed: the next report reaches nobody, also one already on its way.
  sdk(Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward);
  // The report above was sent while the listener was still registered. It must be dropped all the
  // same, so the listener is looked up at delivery, not at sending; otherwise a listener removed
  // just before its destruction could still be called.
  Promoly::removePromolyRewardListener();
  step();
  sdk(Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward);
  step();
  EXPECT_EQ(listener.got.size(), 3u);
  EXPECT_EQ(promolyRewardListener, nullptr);
}

// There is a single listener slot, so setting a second one silently drops the first. Both
// listeners are locals, and the slot is emptied before they go out of scope.
TEST_F(MenusBridgesTest, ASecondListenerReplacesTheFirst) {
  makeView();
  RecordingListener first, second;
  Promoly::setPromolyRewardListener(&first);
  Promoly::setPromolyRewardListener(&second);
  Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnUserEarnedReward(nullptr, nullptr);
  step();
  EXPECT_TRUE(first.got.empty());
  EXPECT_EQ(second.got, std::vector<std::string>({"earned"}));
  // Nothing registered: a report does nothing beyond the loaded flag.
  Promoly::removePromolyRewardListener();
  // With an empty slot the report must still set the loaded flag and must not call through the
  // null listener.
  Java_com_sdk_promoly_PromolyRewardedAdmob_PromolyOnRewardADLoaded(nullptr, nullptr);
  step();
  EXPECT_TRUE(LockManage.load());
  EXPECT_EQ(second.got.size(), 1u);
}

// The frame is wider than the design, yet the helpers return their input unchanged. The second
// point lies off the centre, where scaling about the centre would show, and the exact comparison
// allows no rounding on the way.
TEST_F(MenusBridgesTest, DesignHelpersAreTheIdentityAfterStartUp) {
  startApp(1920, 1080);
  EXPECT_EQ(designPoint(512, 384), eng::Vec2(512, 384));
  EXPECT_EQ(designPoint(80.999847, 87).x, 80.999847f);
  EXPECT_EQ(designScale(), 1.0f);
}

}  // namespace
}  // namespace menus_test
