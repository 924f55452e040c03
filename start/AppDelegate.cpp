#include "start/AppDelegate.h"

#include <algorithm>
#include <string>

#include "app/globals.h"
#include "bridges/Promoly.h"
#include "bridges/viewScale.h"
#include "eng/audio.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "eng/settings.h"
#include "menus/LodingScreen.h"
#include "services/services_common.h"

namespace {

// A stored value the game cannot count with (coins below nothing, hearts outside
// 0..3, a flag where a number belongs) is loaded clamped, said once and saved so.
void clampStored(eng::UserDefault* store, const char* key, int lowest, int highest) {
  const auto& entries = store->entries();
  auto it = entries.find(key);
  if (it == entries.end()) return;
  const int* number = std::get_if<int>(&it->second);
  const int value = store->getIntegerForKey(key);
  const int clamped = std::clamp(value, lowest, highest);
  if (number && clamped == value) return;
  eng::logLine(eng::LogLevel::Warn, "game",
               std::string("stored ") + key + " " +
                   (number ? std::to_string(value) : value ? "true" : "false") +
                   " is not a count the game keeps; loaded as " + std::to_string(clamped));
  store->setIntegerForKey(key, clamped);
  store->flush();
}

}  // namespace

// "bgm_final1.mp3" is preloaded as an effect as well as played as music, and
// "Pen.mp3" twice: the list is the device build's, call for call.
const char* const kPreloadedEffects[58] = {
    "bgm_final1.mp3",     "marker.mp3",          "x_ray_scan.mp3",          "clock_timer.mp3",
    "A_heart_beat.mp3",   "Liver_Infection.mp3", "BackSpine_1.mp3",         "BackSpine_2.mp3",
    "Brain_1.mp3",        "Brain_2.mp3",         "Ear_1.mp3",               "Ear_2.mp3",
    "Ear_3.mp3",          "Eye_1.mp3",           "Eye_2.mp3",               "Finger_1.mp3",
    "Finger_2.mp3",       "Foot_1.mp3",          "Foot_2.mp3",              "Hand_1.mp3",
    "Hand_2.mp3",         "Hand_3.mp3",          "Heart_1.mp3",             "Heart_2.mp3",
    "Kidney_1.mp3",       "Kidney_2.mp3",        "Knee_1.mp3",              "Knee_2.mp3",
    "Liver_1.mp3",        "Liver_2.mp3",         "Lungs_1.mp3",             "Lungs_2.mp3",
    "Neck_1.mp3",         "Neck_2.mp3",          "Neck_3.mp3",              "Ribs_1.mp3",
    "Ribs_2.mp3",         "Shoulder_1.mp3",      "Shoulder_2.mp3",          "Skin_1.mp3",
    "Skin_2.mp3",         "Thigh_1.mp3",         "Thigh_2.mp3",             "Toe_1.mp3",
    "Toe_2.mp3",          "Toe_3.mp3",           "drill 2.mp3",             "Laser.mp3",
    "cutter_1.mp3",       "injection_levels.mp3", "injection_levels 2.mp3", "cheer.mp3",
    "Claping.mp3",        "RW_9_laser_sound.mp3", "P031_wash_machine.mp3",  "watchAlarm.mp3",
    "Pen.mp3",            "Pen.mp3",
};

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
  eng::GLContextAttrs attrs;
  attrs.redBits = 8;
  attrs.greenBits = 8;
  attrs.blueBits = 8;
  attrs.alphaBits = 8;
  attrs.depthBits = 24;
  attrs.stencilBits = 8;
  attrs.multisamplingCount = 0;
  eng::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
  eng::Director* director = eng::Director::getInstance();
  eng::GLView* glview = director->getOpenGLView();
  if (!glview) {
    glview = eng::GLView::create("wardmodel");
    director->setOpenGLView(glview);
  }

  // Before the design resolution exists the window is the device's frame, in the
  // pixels the SDK measures its banners in.
  ResolutionSize = director->getWinSize();
  Device_Resosultion_Height = ResolutionSize.height;

  glview->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
  director->setDisplayStats(false);
  director->setAnimationInterval(1.0f / 60);

  eng::AudioEngine* audio = eng::AudioEngine::getInstance();
  for (const char* file : kPreloadedEffects) audio->preloadEffect(file);

  eng::UserDefault* store = eng::UserDefault::getInstance();
  if (store->getIntegerForKey("firatcheck") == 0) {
    store->setIntegerForKey("TotalGameHeart", 3);
    store->flush();
    store->setIntegerForKey("TotalGameCoin", 1500);
    store->flush();
    store->setIntegerForKey("firatcheck", 1);
    store->flush();
  }
  clampStored(store, "TotalGameCoin", 0, services::kMaxCoins);
  clampStored(store, "TotalGameHeart", 0, 3);
  CoinGetVar = store->getIntegerForKey("TotalGameCoin");

  director->runWithScene(LodingScreen::createScene());

  audio->playBackgroundMusic("bgm_final1.mp3", true);
  audio->setBackgroundMusicVolume(0.3f);
  audio->setEffectsVolume(1.0f);
  return true;
}

// Music and effects keep whatever state the platform gives them.
void AppDelegate::applicationDidEnterBackground() { eng::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() {
  eng::Director::getInstance()->startAnimation();
}

// The fitting itself lives with the banner bridge, which calls it every second.
void AppDelegate::GetBannerHeight(eng::Node* node) { fitLayerToBanner(node); }
