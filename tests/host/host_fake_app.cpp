/*
 * Builds a miniature game from eng scenes and hands it to the host as a table of function
 * pointers, so that run() drives the host over known content. The entry hook creates the
 * application; launching it shows the home scene, whose listener writes touch facts into named
 * labels and, on release, changes scene or makes a Java call. The reward hooks log a report on the
 * calling thread and again in a task posted to the engine thread, which also raises a stored
 * counter. The log is shared between those threads and is reached only under g_reportMutex.
 */
#include "host_fake_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "eng/eng.h"
#include "host.h"

namespace fake {
namespace {

constexpr const char* kSdk = "com/sdk/promoly/PromolyPlumvale";

std::mutex g_reportMutex;
ReportLog g_reports;
// Unlike g_touches and g_reports, this is not cleared by entry(), so it keeps growing over several
// runs in one process.
int g_launches = 0;
int g_touches = 0;

// Default stream formatting drops a zero fraction, so the point (600, 200) becomes "600,200".
std::string pt(eng::Vec2 p) {
  std::ostringstream s;
  s << p.x << "," << p.y;
  return s.str();
}

// The text stays "-" until an event writes to the label, which tells "nothing received yet" from a
// real value.
eng::Label* label(eng::Node* parent, const std::string& name, float y) {
  eng::Label* l = eng::Label::createWithTTF("-", "arial.ttf", 20);
  l->setName(name);
  l->setPosition(900, y);
  parent->addChild(l);
  return l;
}

class PopupLayer : public eng::Layer {
 public:
  static eng::Scene* createScene() {
    eng::Scene* s = eng::Scene::create();
    s->addChild(eng::makeRef<PopupLayer>());
    return s;
  }
  bool init() override {
    if (!eng::Layer::init()) return false;
    close_ = eng::Sprite::create("close.png");
    close_->setPosition(512, 384);
    addChild(close_);
    auto* l = eng::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
      // Closes as the finger goes down, while the home layer's buttons act on release. A touch
      // elsewhere is still claimed by the true below, but changes nothing.
      if (close_->getBoundingBox().containsPoint(t->getLocation()))
        eng::Director::getInstance()->popScene();
      return true;
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, this);
    return true;
  }
 private:
  eng::Sprite* close_ = nullptr;
};

// Declared early because the two layers refer to each other: SecondLayer returns to the home
// scene, and HomeLayer, defined further down, creates SecondLayer.
eng::Scene* homeScene();

// Its back button leads home again, so that a monkey can go round.
class SecondLayer : public eng::Layer {
 public:
  static eng::Scene* createScene() {
    eng::Scene* s = eng::Scene::create();
    s->addChild(eng::makeRef<SecondLayer>());
    return s;
  }
  bool init() override {
    if (!eng::Layer::init()) return false;
    auto* back = eng::Sprite::create("back.png");
    back->setPosition(100, 700);
    addChild(back);
    auto* l = eng::EventListenerTouchOneByOne::create();
    l->onTouchBegan = [back](eng::Touch* t, eng::Event*) {
      if (back->getBoundingBox().containsPoint(t->getLocation()))
        eng::Director::getInstance()->replaceScene(homeScene());
      return true;
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(l, this);
    return true;
  }
};

class LevelLayer : public eng::Layer {
 public:
  using eng::Layer::init;
  // An init with a parameter would hide the inherited init(); the using declaration above keeps
  // both visible.
  bool init(int level) {
    if (!eng::Layer::init()) return false;
    addChild(eng::Label::createWithTTF("level " + std::to_string(level), "arial.ttf", 30));
    return true;
  }
};

class HomeLayer : public eng::Layer {
 public:
  static eng::Scene* createScene() {
    eng::Scene* s = eng::Scene::create();
    s->addChild(eng::makeRef<HomeLayer>());
    return s;
  }
  bool init() override {
    if (!eng::Layer::init()) return false;
    // Images found nowhere are 64 x 64: the button spans 168..232 both ways.
    button_ = eng::Sprite::create("fake_button.png");
    button_->setPosition(200, 200);
    addChild(button_);
    reward_ = eng::Sprite::create("reward.png");
    // Far enough from the button that 64 x 64 boxes stay apart (568..632 against 168..232), so one
    // release cannot hit both.
    reward_->setPosition(600, 200);
    reward_->setTag(7);
    addChild(reward_);
    // Parked the way the game hides things.
    auto* parked = eng::Sprite::create("parked.png");
    // Outside the 1024 x 768 design area as well as invisible.
    parked->setPosition(2000, 2000);
    parked->setVisible(false);
    addChild(parked);
    eng::Node* panel = eng::Node::create();
    panel->setName("panel");
    addChild(panel);
    touch_ = label(panel, "touch", 700);
    view_ = label(panel, "view", 660);
    last_ = label(panel, "last", 620);
    moves_ = label(panel, "moves", 580);
    ad_ = label(panel, "ad", 540);

    auto* l = eng::EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
      ++g_touches;
      // Restarts the count for each touch. The label itself changes only when a move arrives, so a
      // tap after a five-move drag still shows 5.
      moveCount_ = 0;
      touch_->setString(pt(t->getLocation()));
      view_->setString(pt(t->getLocationInView()));
      return true;
    };
    l->onTouchMoved = [this](eng::Touch*, eng::Event*) { moves_->setString(std::to_string(++moveCount_)); };
    l->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
      last_->setString(pt(t->getLocation()));
      // The release point alone decides: a drag that began elsewhere and ends at 200,200 opens the
      // second scene too.
      if (button_->getBoundingBox().containsPoint(t->getLocation()))
        eng::Director::getInstance()->replaceScene(SecondLayer::createScene());
      if (reward_->getBoundingBox().containsPoint(t->getLocation())) {
        eng::AudioEngine::getInstance()->playEffect("reward.mp3");
        // Nothing comes back from this call; the outcome arrives later through the reward hooks.
        eng::JavaBridge::call(kSdk, "RewardVideoAD", "()V");
      }
    };
    auto* d = eng::Director::getInstance()->getEventDispatcher();
    d->addEventListenerWithSceneGraphPriority(l, this);
    auto* k = eng::EventListenerKeyboard::create();
    k->onKeyReleased = [](eng::KeyCode code, eng::Event*) {
      // Pushing keeps this home scene underneath, so closing the pop-up returns to it with its
      // labels as they were.
      if (code == eng::KeyCode::KEY_BACK) eng::Director::getInstance()->pushScene(PopupLayer::createScene());
      if (code == eng::KeyCode::KEY_MENU) eng::Director::getInstance()->end();
    };
    d->addEventListenerWithSceneGraphPriority(k, this);
    // Asks the Java side every second, as the splash does.
    schedule([this](float) {
      ad_->setString(eng::JavaBridge::toString(
          eng::JavaBridge::call(kSdk, "isLoadinterstitialAd", "()Ljava/lang/String;")));
    }, "ad", 1.f);
    return true;
  }
 private:
  eng::Sprite *button_ = nullptr, *reward_ = nullptr;
  eng::Label *touch_ = nullptr, *view_ = nullptr, *last_ = nullptr, *moves_ = nullptr, *ad_ = nullptr;
  int moveCount_ = 0;
};

eng::Scene* homeScene() { return HomeLayer::createScene(); }

class FakeApplication : public eng::Application {
 public:
  void initGLContextAttrs() override { eng::GLView::setGLContextAttrs(eng::GLContextAttrs{}); }
  bool applicationDidFinishLaunching() override {
    ++g_launches;
    eng::Director* d = eng::Director::getInstance();
    // A view that the director already holds is kept, and one is created only when there is none.
    if (!d->getOpenGLView()) d->setOpenGLView(eng::GLView::create("fake"));
    // Fixes the coordinates that the layers are laid out in; the pop-up's close button at 512,384
    // is the centre.
    d->getOpenGLView()->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
    d->runWithScene(HomeLayer::createScene());
    eng::AudioEngine::getInstance()->playBackgroundMusic("fake_music.mp3", true);
    return true;
  }
  void applicationDidEnterBackground() override { eng::Director::getInstance()->stopAnimation(); }
  void applicationWillEnterForeground() override { eng::Director::getInstance()->startAnimation(); }
};

std::unique_ptr<FakeApplication> g_app;

void entry(void*) {
  // Destroys the former application first. Assigning directly would construct the new one while
  // the old still existed.
  g_app.reset();
  g_app = std::make_unique<FakeApplication>();
  g_touches = 0;
  std::lock_guard lock(g_reportMutex);
  g_reports = ReportLog{};
}

// Reads both values at the moment of the call. Touches counts only those begun on a home layer
// since the last entry.
std::vector<std::pair<std::string, double>> globals() {
  return {{"Time", eng::Director::getInstance()->getTotalTime()}, {"Touches", g_touches}};
}

eng::Scene* level(int n) {
  eng::Scene* s = eng::Scene::create();
  s->addChild(eng::makeRef<LevelLayer>(n));
  return s;
}

// As the game's exports: note the call where it happens, hand the listener part
// to the engine thread.
void report(const char* what) {
  {
    // The inner block ends the lock before the task is posted. The task takes the same mutex,
    // which one thread must not lock twice.
    std::lock_guard lock(g_reportMutex);
    g_reports.calls.push_back(what);
    g_reports.callThreads.push_back(std::this_thread::get_id());
  }
  // Captures the pointer and not the text, so the argument must outlive the task; the three
  // callers pass string literals.
  eng::Director::getInstance()->postToEngineThread([what] {
    {
      std::lock_guard lock(g_reportMutex);
      g_reports.delivered.push_back(what);
      g_reports.deliveredThreads.push_back(std::this_thread::get_id());
    }
    auto* store = eng::UserDefault::getInstance();
    // Read and written back on the engine thread: with Reward_earned at 1, the next "earned"
    // report stores 2.
    store->setIntegerForKey(std::string("Reward_") + what, store->getIntegerForKey(std::string("Reward_") + what) + 1);
  });
}
void loaded(void*, void*) { report("loaded"); }
void failed(void*, void*) { report("failed"); }
void earned(void*, void*) { report("earned"); }

}  // namespace

GameHooks hooks() {
  GameHooks h;
  h.libraryEntry = &entry;
  h.globals = &globals;
  h.sceneForLevel = &level;
  h.rewardLoaded = &loaded;
  h.rewardFailed = &failed;
  h.rewardEarned = &earned;
  return h;
}

// Copies under the lock, so a test can inspect its log while other threads go on reporting.
ReportLog reportLog() {
  std::lock_guard lock(g_reportMutex);
  return g_reports;
}

int launches() { return g_launches; }

int run(const std::vector<std::string>& args) { return runHost(args, hooks()); }

std::string tempDir(const std::string& name) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the folder is named from "x". Slashes, which
  // parameterised test names contain, become underscores to keep the name one folder deep.
  std::string test = info ? info->name() : "x";
  for (char& c : test)
    if (c == '/') c = '_';
  std::filesystem::path p = std::filesystem::path(testing::TempDir()) / "host_tests" / (test + "_" + name);
  // A second call with the same name in the same test empties the first folder, so finish with its
  // files before asking again.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

std::string writeFile(const std::string& dir, const std::string& name, const std::string& text) {
  std::string path = (std::filesystem::path(dir) / name).string();
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the path is returned. The folder must already exist.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A file that is missing or cannot be opened reads as "", which lets callers poll for output that
// has not been written yet.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace fake
