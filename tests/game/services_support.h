// A clean engine, a fresh settings store in a temporary folder and a Java side
// that answers every call the services make, for the services tests. Input goes
// in as frame pixels through the GL view, time as 1/60 s frames; every sound and
// scene change is recorded from the engine's trace.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/globals.h"
#include "game_globals.h"
#include "eng/eng.h"

namespace services_test {

constexpr const char* kSdk = "com/sdk/promoly/PromolyPlumvale";

using game_test::resetGlobals;

struct TraceLine {
  double time;
  std::string category, text;
};

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::reset();
    eng::AudioEngine::reset();
    java()->clear();
    resetGlobals();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dataDir = std::filesystem::temp_directory_path() / "services_tests" / name;
    std::filesystem::remove_all(dataDir);
    eng::UserDefault::setDataDirectory(dataDir.string());
    answerEverything();
    eng::setTraceSink([this](double t, const std::string& cat, const std::string& text) {
      lines.push_back({t, cat, text});
    });
    eng::GLView::setDefaultFrameSize(1024, 768);
    eng::GLView* view = eng::GLView::create("test");
    view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
    director()->setOpenGLView(view);
    Device_Resosultion_Height = 768;
  }

  void TearDown() override {
    eng::Director::reset();
    eng::setTraceSink(nullptr);
    eng::AudioEngine::reset();
    java()->clear();
    resetGlobals();
    eng::UserDefault::setDataDirectory("");
    std::filesystem::remove_all(dataDir);
  }

  static eng::JavaStandIn* java() { return eng::JavaStandIn::getInstance(); }
  static eng::Director* director() { return eng::Director::getInstance(); }
  static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }

  // Commands answer nothing, the yes/no queries "NO", the banner height "0".
  void answerEverything() {
    for (const char* m : {"moreApps", "RewardVideoAD", "bannerAdTop", "hideBanner", "interstitialAd",
                          "rectangleBannerHide", "AppOpenAD", "ShowAlertAD"})
      java()->setHandler(kSdk, m, "()V", [](auto&) { return eng::JavaValue{}; });
    java()->setHandler(kSdk, "showIconAd", "(IIII)V", [](auto&) { return eng::JavaValue{}; });
    java()->setHandler(kSdk, "showRectangleBanner", "(I)V", [](auto&) { return eng::JavaValue{}; });
    for (const char* q : {"isIconLoaded", "isLoadinterstitialAd", "isAlertLoaded"})
      java()->setHandler(kSdk, q, "()Ljava/lang/String;", [](auto&) { return eng::JavaValue{"NO"}; });
    java()->setHandler(kSdk, "bannerHeight", "()Ljava/lang/String;",
                       [](auto&) { return eng::JavaValue{"0"}; });
    for (const char* m : {"showNativeAds", "hideNativeAds"})
      java()->setHandler("org/plumvale/cpp/PromolyNative", m, "()V", [](auto&) { return eng::JavaValue{}; });
    for (const char* m : {"Review_Popup", "AppOpenMethod", "showSponsorAdsMethod", "showVideoSponsorAdsMethod"})
      java()->setHandler("org/plumvale/cpp/AppActivity", m, "()V", [](auto&) { return eng::JavaValue{}; });
  }

  int javaCalls(const std::string& method) const {
    int n = 0;
    for (auto& c : java()->calls()) n += c.methodName == method;
    return n;
  }

  // Runs `scene` as the only scene, one frame.
  void show(eng::Scene* scene) {
    director()->runWithScene(scene);
    step();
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

  static eng::Vec2 centreOf(const eng::Node* n) {
    eng::Size s = n->getContentSize();
    return n->convertToWorldSpace(eng::Vec2(s.width / 2, s.height / 2));
  }
  void press(eng::Vec2 design, int id = 1) {
    eng::Vec2 f = director()->getOpenGLView()->designToFrame(design);
    director()->getOpenGLView()->handleTouchBegan(id, f.x, f.y);
    step();
  }
  void release(eng::Vec2 design, int id = 1) {
    eng::Vec2 f = director()->getOpenGLView()->designToFrame(design);
    director()->getOpenGLView()->handleTouchEnded(id, f.x, f.y);
    step();
  }
  void tap(eng::Vec2 design) {
    press(design);
    release(design);
  }
  void tap(const eng::Node* n) { tap(centreOf(n)); }
  void keyRelease(eng::KeyCode key) {
    director()->getOpenGLView()->handleKey(key, true);
    director()->getOpenGLView()->handleKey(key, false);
    step();
  }

  // Effect files played since `from` (an index into `lines`), in order.
  std::vector<std::string> played(size_t from = 0) const {
    std::vector<std::string> out;
    for (size_t i = from; i < lines.size(); ++i) {
      const TraceLine& l = lines[i];
      if (l.category != "audio" || l.text.rfind("play ", 0) != 0) continue;
      std::string rest = l.text.substr(5);
      rest = rest.substr(rest.find(' ') + 1);
      if (auto sp = rest.find(' '); sp != std::string::npos) rest = rest.substr(0, sp);
      out.push_back(rest);
    }
    return out;
  }
  int timesPlayed(const std::string& file, size_t from = 0) const {
    int n = 0;
    for (auto& f : played(from)) n += f == file;
    return n;
  }
  // The id of the last effect of `file` played, 0 if none.
  unsigned lastEffectOf(const std::string& file) const {
    unsigned found = 0;
    for (const TraceLine& l : lines) {
      if (l.category != "audio" || l.text.rfind("play ", 0) != 0) continue;
      std::string rest = l.text.substr(5);
      unsigned id = unsigned(std::stoul(rest.substr(0, rest.find(' '))));
      rest = rest.substr(rest.find(' ') + 1);
      if (rest.substr(0, rest.find(' ')) == file) found = id;
    }
    return found;
  }

  // Reads the store back from its file: what a restart of the game would find.
  int storedOnDisk(const std::string& key) {
    eng::UserDefault::setDataDirectory(dataDir.string());
    return store()->getIntegerForKey(key);
  }

  std::filesystem::path dataDir;
  std::vector<TraceLine> lines;
};

}  // namespace services_test
