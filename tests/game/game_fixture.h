// The fixture base of the menu and services tests: a clean engine, the globals at
// their load-time values, a fresh settings store in a temporary folder of the
// test's own and a Java side that answers every bridge call. Input goes in as
// frame pixels through the GL view, time as 1/60 s frames.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "eng/eng.h"
#include "game_globals.h"

namespace game_test {

constexpr const char* kActivity = "org/plumvale/cpp/AppActivity";
constexpr const char* kNative = "org/plumvale/cpp/PromolyNative";
constexpr const char* kSdk = "com/sdk/promoly/PromolyPlumvale";

class GameTest : public ::testing::Test {
 protected:
  // The store of each test lives in <temp>/<storeFolder>/<suite>.<test>.<pid>.
  explicit GameTest(const char* storeFolder) : storeFolder_(storeFolder) {}

  void SetUp() override {
    eng::Director::reset();
    eng::AudioEngine::reset();
    java()->clear();
    resetGlobals();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps two test runs of separate builds out of each other's store.
    name += "." + std::to_string(::getpid());
    dataDir = std::filesystem::temp_directory_path() / storeFolder_ / name;
    std::filesystem::remove_all(dataDir);
    eng::UserDefault::setDataDirectory(dataDir.string());
    answerEverything();
  }

  void TearDown() override {
    eng::Director::reset();
    eng::AudioEngine::reset();
    java()->clear();
    resetGlobals();
    eng::UserDefault::setDataDirectory("");
    std::filesystem::remove_all(dataDir);
  }

  static eng::JavaStandIn* java() { return eng::JavaStandIn::getInstance(); }
  static eng::Director* director() { return eng::Director::getInstance(); }
  static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }

  // Commands answer nothing, queries "NO", the banner height "0".
  void answerEverything() {
    const char* commands[][2] = {
        {kActivity, "Review_Popup"}, {kActivity, "AppOpenMethod"},
        {kActivity, "showSponsorAdsMethod"}, {kActivity, "showVideoSponsorAdsMethod"},
        {kNative, "showNativeAds"}, {kNative, "hideNativeAds"},
        {kSdk, "ShowAlertAD"}, {kSdk, "moreApps"}, {kSdk, "RewardVideoAD"},
        {kSdk, "AppOpenAD"}, {kSdk, "bannerAdTop"}, {kSdk, "bannerAdBottom"},
        {kSdk, "hideBanner"}, {kSdk, "interstitialAd"}, {kSdk, "rectangleBannerHide"},
    };
    for (auto& c : commands) java()->setHandler(c[0], c[1], "()V", [](auto&) { return eng::JavaValue{}; });
    java()->setHandler(kActivity, "firebaseEvent", "(Ljava/lang/String;)V", [](auto&) { return eng::JavaValue{}; });
    java()->setHandler(kActivity, "Show_Level_call", "(I)Ljava/lang/String;",
                       [](auto& a) { return eng::JavaValue{"level " + std::to_string(std::get<int>(a[0]))}; });
    java()->setHandler(kSdk, "showRectangleBanner", "(I)V", [](auto&) { return eng::JavaValue{}; });
    java()->setHandler(kSdk, "showIconAd", "(IIII)V", [](auto&) { return eng::JavaValue{}; });
    for (const char* q : {"isIconLoaded", "isLoadinterstitialAd", "isAlertLoaded"}) answer(q, "NO");
    answer("bannerHeight", "0");
  }

  // The SDK's text answer to one of its queries.
  void answer(const char* method, const std::string& text) {
    java()->setHandler(kSdk, method, "()Ljava/lang/String;",
                       [text](auto&) { return eng::JavaValue{text}; });
  }

  // Calls of one Java method so far.
  std::vector<eng::JavaCall> callsOf(const std::string& method) const {
    std::vector<eng::JavaCall> out;
    for (auto& c : java()->calls())
      if (c.methodName == method) out.push_back(c);
    return out;
  }
  int countOf(const std::string& method) const { return int(callsOf(method).size()); }

  // A surface of w x h frame pixels at the design resolution.
  void makeView(float w = 1024, float h = 768) {
    eng::GLView::setDefaultFrameSize(w, h);
    eng::GLView* view = eng::GLView::create("test");
    view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
    director()->setOpenGLView(view);
    Device_Resosultion_Height = h;
  }

  // Runs `scene` as the only scene, one frame, and returns its layer of type T.
  template <class T = eng::Layer>
  T* show(eng::Scene* scene) {
    director()->runWithScene(scene);
    step();
    return layerOf<T>();
  }

  template <class T>
  T* layerOf() const {
    eng::Scene* s = director()->getRunningScene();
    if (!s) return nullptr;
    for (eng::Node* n : s->getChildren())
      if (auto* t = dynamic_cast<T*>(n)) return t;
    return nullptr;
  }
  std::string runningLayerClass() const {
    eng::Scene* s = director()->getRunningScene();
    if (!s || s->getChildren().empty()) return "";
    return s->getChildren().front()->getClassName();
  }
  size_t depth() const { return director()->getSceneStack().size(); }

  static void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) director()->mainLoop(1 / 60.f);
  }
  static void stepSeconds(double s) { step(int(s * 60 + 0.5)); }
  static double now() { return director()->getTotalTime(); }

  // Frame pixels of a design point.
  static eng::Vec2 frameOf(eng::Vec2 design) {
    return director()->getOpenGLView()->designToFrame(design);
  }
  static eng::Vec2 centreOf(const eng::Node* n) {
    eng::Size s = n->getContentSize();
    return n->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
  }

  // Finger down (one frame), then up (one frame), at a design point.
  void tap(eng::Vec2 design, int id = 1) {
    press(design, id);
    release(design, id);
  }
  void tap(const eng::Node* n, int id = 1) { tap(centreOf(n), id); }
  void press(eng::Vec2 design, int id = 1) {
    eng::Vec2 f = frameOf(design);
    director()->getOpenGLView()->handleTouchBegan(id, f.x, f.y);
    step();
  }
  void release(eng::Vec2 design, int id = 1) {
    eng::Vec2 f = frameOf(design);
    director()->getOpenGLView()->handleTouchEnded(id, f.x, f.y);
    step();
  }
  void keyRelease(eng::KeyCode key) {
    director()->getOpenGLView()->handleKey(key, true);
    director()->getOpenGLView()->handleKey(key, false);
    step();
  }

  std::filesystem::path dataDir;

 private:
  const char* storeFolder_;
};

}  // namespace game_test
