/*
 * Creates the application object when the library is loaded, and gives scripts two ways into the
 * game: starting a level without the menus and reading the shared globals. A direct start repeats
 * the level select's steps on the globals and the store, then asks the level table for the scene,
 * which the caller has to run. The dump only reads, so it can be taken before and after a start to
 * compare the two states.
 */
#include "start/entry.h"

#include <algorithm>
#include <memory>
#include <string>

#include "start/AppDelegate.h"
#include "app/globals.h"
#include "eng/audio.h"
#include "eng/log.h"
#include "eng/settings.h"
#include "menus/LevelScreenScrollNew.h"
#include "menus/LevelStrip.h"
#include "start/level_table.h"

namespace {
// The process's application object, from the library entry until the process ends.
std::unique_ptr<AppDelegate> g_app;
}  // namespace

extern "C" void game_library_entry(void* env) {
  (void)env;
  eng::logLine(eng::LogLevel::Debug, "main", "game_library_entry");
  // The engine knows one application at a time: the old one goes first.
  g_app.reset();
  // The reset above is needed because this assignment alone would construct the new object while
  // the old one still lived, and destroy the old one afterwards.
  g_app = std::make_unique<AppDelegate>();
}

eng::Scene* startLevelDirectly(int level) {
  // Checked before the first side effect, so a refused level such as 0 or 19 stops no sound,
  // counts no start and leaves the stored hearts alone.
  if (level < 1 || level > static_cast<int>(kLevelTable.size())) return nullptr;
  // What the level select's tap does, in its order...
  eng::AudioEngine::getInstance()->stopAllEffects();
  LEVELNO = level;
  // The HUD's restart goes by this value, so it has to name the level whose scene is returned
  // below.
  DC_Var = level;
  LevelScreenScrollNew::levelStartAds();
  levels::countStart(level);
  // ...and the hearts the conversation sets before the surgery is made, which
  // reads them.
  eng::UserDefault::getInstance()->setIntegerForKey("TotalGameHeart", 3);
  return surgerySceneForLevel(level);
}

// Takes a snapshot: the values are copied at the time of the call and do not follow later changes.
// A double holds every 32-bit int exactly, so counts and coins lose nothing.
std::vector<std::pair<std::string, double>> sharedGlobalValues() {
  // Reduces a pointer to set or null, since an address would differ from run to run and make dumps
  // impossible to compare.
  auto ptr = [](const void* p) { return p ? 1.0 : 0.0; };
  std::vector<std::pair<std::string, double>> v = {
      {"DC_Var", DC_Var},
      {"LEVELNO", LEVELNO},
      {"MaxLevel", MaxLevel},
      {"Total_Coin", Total_Coin},
      {"CoinGetVar", CoinGetVar},
      {"passvaluegobel", passvaluegobel},
      {"TimerManage", TimerManage ? 1.0 : 0.0},
      {"RateUsManage", RateUsManage ? 1.0 : 0.0},
      {"LockManage", LockManage.load() ? 1.0 : 0.0},
      {"app_cnt", app_cnt},
      {"StoreiconadX", StoreiconadX},
      {"StoreiconadY", StoreiconadY},
      {"ResolutionSize.width", ResolutionSize.width},
      {"ResolutionSize.height", ResolutionSize.height},
      {"Device_Resosultion_Height", Device_Resosultion_Height},
      {"promolyRewardListener", ptr(promolyRewardListener)},
      {"Hand_Back_Spine_View", ptr(Hand_Back_Spine_View)},
      {"Hand_Brain_Surgery", ptr(Hand_Brain_Surgery)},
      {"Hand_Eye_View", ptr(Hand_Eye_View)},
      {"Hand_Finger_Surgery", ptr(Hand_Finger_Surgery)},
      {"Hand_Hand_Surgery", ptr(Hand_Hand_Surgery)},
      {"Hand_Kindney_View", ptr(Hand_Kindney_View)},
      {"Hand_Knee_Surgery", ptr(Hand_Knee_Surgery)},
      {"Hand_Liver_Surgery", ptr(Hand_Liver_Surgery)},
      {"Hand_Neck_Surgery_View_View", ptr(Hand_Neck_Surgery_View_View)},
      {"Hand_Ribs_Surgery", ptr(Hand_Ribs_Surgery)},
      {"Hand_Skin_Surgery", ptr(Hand_Skin_Surgery)},
      {"Hand_Soulder_View", ptr(Hand_Soulder_View)},
      {"Hand_Thigh_View", ptr(Hand_Thigh_View)},
      {"coin_Back_Spine_View", ptr(coin_Back_Spine_View)},
      {"coin_Eye_View", ptr(coin_Eye_View)},
      {"coin_Hand_Surgery", ptr(coin_Hand_Surgery)},
      {"coin_Kidney_View", ptr(coin_Kidney_View)},
      {"coin_Knee_Surgery", ptr(coin_Knee_Surgery)},
      {"coin_Neck_Surgery_View_View", ptr(coin_Neck_Surgery_View_View)},
      {"coin_Ribs_Surgery", ptr(coin_Ribs_Surgery)},
      {"coin_Soulder_View", ptr(coin_Soulder_View)},
      {"coin_Thigh_View", ptr(coin_Thigh_View)},
      {"Coin_Brain_Surgery", ptr(Coin_Brain_Surgery)},
      {"Coin_Finger_Surgery", ptr(Coin_Finger_Surgery)},
      {"Coin_Foot_Surgery", ptr(Coin_Foot_Surgery)},
      {"Coin_Heart_Surgery", ptr(Coin_Heart_Surgery)},
      {"Coin_Liver_Surgery", ptr(Coin_Liver_Surgery)},
      {"Coin_Skin_Surgery", ptr(Coin_Skin_Surgery)},
      {"Coin_Too_Surgery", ptr(Coin_Too_Surgery)},
      {"Coin_ear_Surgery", ptr(Coin_ear_Surgery)},
      {"Coin_lungs_Surgery", ptr(Coin_lungs_Surgery)},
  };
  // Entries 1..18 are the play counts; the rest of the array is never used.
  for (int i = 1; i <= 18; ++i) v.push_back({"LevelValue[" + std::to_string(i) + "]", LevelValue[i]});
  // The order is by character code, not by number or alphabet: "LevelValue[10]" comes before
  // "LevelValue[2]", and "Total_Coin" before "app_cnt". The names are all different, so the order
  // is the same on every call.
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return v;
}
