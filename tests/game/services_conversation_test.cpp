// The case conversation and the level table: what is typed and heard, when, and
// what the conversation leaves behind when it opens the surgery.
#include <functional>

#include "start/entry.h"
#include "start/level_table.h"
#include "bridges/PromolyRewardListener.h"
#include "services/Doctor_Conversation.h"
#include "services/Hand_Indication.h"
#include "services/coin_panal.h"
#include "services/level_scene.h"
#include "services_support.h"

namespace services_test {
namespace {

// The tests measure game time frame by frame, at 60 frames a second, and read the talk's own
// labels and counters along with the sound trace.
class ConversationTest : public ServicesTest {
 protected:
  Doctor_Conversation* open(int level) {
    // The level reaches the conversation through this global, not as an argument, so it has to be
    // set before createScene.
    DC_Var = level;
    show(Doctor_Conversation::createScene());
    return layerOf<Doctor_Conversation>();
  }
  // Steps frame by frame until `cond` holds; the game time then, or -1.
  double until(const std::function<bool()>& cond, double limit = 30) {
    // The condition is tested before each step, so one that already holds returns the present time
    // without advancing the game.
    for (double end = now() + limit; now() < end; step())
      if (cond()) return now();
    // The loop's last step is not tested inside it; this catches a condition met on that very
    // frame.
    return cond() ? now() : -1;
  }
  // A letter counts once it is fully opaque and blue. A missing letter sprite counts as hidden, so
  // a line with one would never be seen as complete by a caller that compares this with the string
  // length.
  static int revealed(eng::Label* label) {
    int n = 0;
    for (int i = 0; i < label->getStringLength(); ++i) {
      eng::Sprite* g = label->getLetter(i);
      n += g && g->getOpacity() == 255 && g->getColor() == eng::Color3B::BLUE;
    }
    return n;
  }
};

// lines[n] is spoken by voices[n], so both lists must have the same length.
struct Case {
  int level;
  std::vector<std::string> lines;
  std::vector<std::string> voices;
};

TEST_F(ConversationTest, TypesEachLineWithItsVoiceThenOpensTheSurgeryWithThreeHearts) {
  const Case cases[] = {
      {1,
       {"Hello doctor, this man's brain is affected by poisonous air, we need to operate now to save him.",
        "ok. let\u2019s start the operation."},
       {"Brain_1.mp3", "Brain_2.mp3"}},
      {10,
       {"Hello sis, is there any case right now?",
        "Yes doctor, a patient's toe nail is broken, he needs immediate treatment.",
        "Ok. i'll treat him right now."},
       {"Toe_1.mp3", "Toe_2.mp3", "Toe_3.mp3"}},
      {11,
       {"Hello sir, a patient has arrived with broken ribs. We need to treat her soon.",
        "Ok. bring her in OT for operation"},
       {"Ribs_1.mp3", "Ribs_2.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    eng::Director::reset();
    // Clearing the trace lets timesPlayed count from the start of this case; the single heart
    // stored next makes the three found at the end a proof that the conversation wrote them.
    lines.clear();
    store()->setIntegerForKey("TotalGameHeart", 1);
    double start = now();
    Doctor_Conversation* talk = open(c.level);
    ASSERT_NE(talk, nullptr);
    // 70 frames are about 1.17 s: the texts must be set by then, well before the first voice at 2
    // s.
    step(70);
    ASSERT_EQ(talk->lineCount, int(c.lines.size()));
    // The labels are numbered from 1, the expected lines from 0.
    for (size_t n = 0; n < c.lines.size(); ++n) EXPECT_EQ(talk->lineLabels[n + 1]->getString(), c.lines[n]);

    double lastVanished = 0;
    for (size_t n = 0; n < c.lines.size(); ++n) {
      const std::string& voice = c.voices[n];
      double began = until([&] { return timesPlayed(voice) == 1; });
      ASSERT_GT(began, 0) << voice;
      if (n == 0) {
        EXPECT_NEAR(began - start, 2.0, 0.05);
        EXPECT_EQ(talk->skipButton->getPosition(), eng::Vec2(953, 64));
        EXPECT_EQ(talk->skipButton->getOpacity(), 255);
      } else {
        // The pause runs from the moment the previous line vanished, not from the end of its
        // voice. The tolerance is one and a half frames.
        EXPECT_NEAR(began - lastVanished, 1.0, 1.5 / 60);
      }
      eng::Label* label = talk->lineLabels[n + 1];
      const int length = label->getStringLength();
      // One character per 0.08 s tick, spaces included.
      double full = until([&] { return revealed(label) == length; });
      // For example, "Ok. i'll treat him right now." has 29 characters and must be complete 29 *
      // 0.08 = 2.32 s after its voice starts.
      EXPECT_NEAR(full - began, 0.08 * length, 1.5 / 60) << "line " << n + 1;
      double gone = until([&] { return revealed(label) == 0; });
      // A full line stays for a single tick, then all of its letters go in the same frame.
      EXPECT_NEAR(gone - full, 0.08, 1.5 / 60);
      // Kept for the next line's pause and, after the last line, for the timing of the scene
      // change.
      lastVanished = gone;
    }
    EXPECT_EQ(talk->storyOver, 1);
    // One second of slide-out, then the surgery of the level.
    std::string scene = kLevelTable[c.level - 1].sceneClass;
    double opened = until([&] { return runningLayerClass() == scene; });
    EXPECT_NEAR(opened - lastVanished, 1.0, 3.0 / 60);
    EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 3);
    EXPECT_EQ(timesPlayed("Pachhu_gayu.mp3"), 2);
  }
}

TEST_F(ConversationTest, LinesCountCharactersNotBytes) {
  Doctor_Conversation* talk = open(6);
  step(70);
  // "Ok. let’s examine her." holds a three-byte apostrophe.
  EXPECT_EQ(talk->lineLabels[2]->getStringLength(), 22);
  // A talk of two lines leaves the third label in place with an empty text.
  EXPECT_EQ(talk->lineLabels[3]->getString(), "");
}

TEST_F(ConversationTest, SkipEndsTheTalkOnceAndOnlyFromTheSkipButton) {
  // Starting from no hearts shows that a skipped talk also resets them to three.
  store()->setIntegerForKey("TotalGameHeart", 0);
  Doctor_Conversation* talk = open(3);
  // Before the first line the button is parked off screen: its place does nothing.
  stepSeconds(1.0);
  tap(eng::Vec2(953, 64));
  EXPECT_EQ(talk->lineNo, 0);
  // With the 1.0 s before, this passes the 2 s mark at which the first line and its voice start.
  stepSeconds(1.5);
  ASSERT_EQ(talk->lineNo, 1);
  unsigned voice = lastEffectOf("Neck_1.mp3");
  // An id of 0 would mean the voice was not started, and the state checks below would say nothing.
  ASSERT_NE(voice, 0u);
  // Elsewhere on screen the touch is swallowed and changes nothing.
  tap(eng::Vec2(100, 600));
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(voice), eng::EffectState::PLAYING);

  size_t mark = lines.size();
  tap(talk->skipButton);
  EXPECT_EQ(eng::AudioEngine::getInstance()->getEffectState(voice), eng::EffectState::STOPPED);
  EXPECT_EQ(talk->skipButton->getOpacity(), 254);
  // 500 units to the right of its place at 953, beyond the 1024-wide screen, so a second tap on
  // the old place cannot hit it.
  EXPECT_EQ(talk->skipButton->getPosition(), eng::Vec2(1453, 64));
  EXPECT_FALSE(talk->patientPicture->isVisible());
  EXPECT_EQ(timesPlayed("button_touch.mp3", mark), 1);
  step(2);
  EXPECT_EQ(timesPlayed("Pachhu_gayu.mp3", mark), 1);
  // The skip does not change the scene at once: the conversation is still running two frames later
  // and gives way to the surgery within the next second.
  EXPECT_EQ(runningLayerClass(), "Doctor_Conversation");
  // No second line starts after a skip.
  stepSeconds(1.0);
  EXPECT_EQ(runningLayerClass(), "Neck_Surgery_View");
  EXPECT_EQ(timesPlayed("Neck_2.mp3"), 0);
  EXPECT_EQ(store()->getIntegerForKey("TotalGameHeart"), 3);
}

struct CountingListener : PromolyRewardListener {
  void onRewardAdLoaded() override {}
  void onRewardAdFailedToLoad() override {}
  void onUserEarnedReward() override { ++earned; }
  int earned = 0;
};

TEST_F(ConversationTest, ClearsARewardListenerLeftBehind) {
  CountingListener stale;
  promolyRewardListener = &stale;
  open(5);
  // The listener lives on this test's stack, so a pointer still kept after the test would dangle.
  EXPECT_EQ(promolyRewardListener, nullptr);
}

// ---------------------------------------------------------------- level table

struct SceneParts {
  // The address of the global, not its value: the table is built before any of the scenes is
  // opened, and opening one is what sets its pointer.
  coin_panal** hud;
  int hudZ;
  Hand_Indication** hand;  // null: the scene points with sprites of its own
  int handZ;
};

TEST_F(ConversationTest, LevelTableOpensEachLevelsSurgeryWithItsHudAndHints) {
  // Rows are in level order, so level 11 is parts[10]. A new level needs its row at the same
  // position as in kLevelTable.
  const SceneParts parts[18] = {
      {&Coin_Brain_Surgery, 51, &Hand_Brain_Surgery, 20},
      {&Coin_Liver_Surgery, 51, &Hand_Liver_Surgery, 20},
      {&coin_Neck_Surgery_View_View, 10, &Hand_Neck_Surgery_View_View, 10},
      {&Coin_Skin_Surgery, 51, &Hand_Skin_Surgery, 20},
      {&coin_Hand_Surgery, 10, &Hand_Hand_Surgery, 10},
      {&coin_Knee_Surgery, 10, &Hand_Knee_Surgery, 10},
      {&coin_Eye_View, 10, &Hand_Eye_View, 10},
      {&coin_Thigh_View, 10, &Hand_Thigh_View, 10},
      {&Coin_lungs_Surgery, 10, nullptr, 0},
      {&Coin_Too_Surgery, 51, nullptr, 0},
      {&coin_Ribs_Surgery, 10, &Hand_Ribs_Surgery, 10},
      {&coin_Soulder_View, 10, &Hand_Soulder_View, 10},
      {&Coin_Foot_Surgery, 51, nullptr, 0},
      {&coin_Back_Spine_View, 10, &Hand_Back_Spine_View, 10},
      {&Coin_Heart_Surgery, 51, nullptr, 0},
      {&Coin_Finger_Surgery, 51, &Hand_Finger_Surgery, 20},
      {&Coin_ear_Surgery, 10, nullptr, 0},
      {&coin_Kidney_View, 10, &Hand_Kindney_View, 10},
  };
  // Numbers just outside 1 to 18, and a negative one, must give null and not read past the table.
  EXPECT_EQ(services::surgeryScene(0), nullptr);
  EXPECT_EQ(services::surgeryScene(19), nullptr);
  EXPECT_EQ(surgerySceneForLevel(-3), nullptr);
  for (int level = 1; level <= 18; ++level) {
    const LevelRow& row = kLevelTable[level - 1];
    SCOPED_TRACE(row.sceneClass);
    EXPECT_EQ(row.level, level);
    // Each level starts from a fresh director, so the running scene can only be the one shown
    // next.
    eng::Director::reset();
    show(surgerySceneForLevel(level));
    ASSERT_EQ(runningLayerClass(), row.sceneClass);
    eng::Node* layer = director()->getRunningScene()->getChildren().front();
    const SceneParts& p = parts[level - 1];
    ASSERT_NE(*p.hud, nullptr);
    // Not null is not enough, since the global could still point to an older HUD; the parent ties
    // it to the layer just opened.
    EXPECT_EQ((*p.hud)->getParent(), layer);
    EXPECT_EQ((*p.hud)->getLocalZOrder(), p.hudZ);
    int hintLayers = 0;
    // Counts the direct children that are hint layers, so a second one, or one in a level that
    // should have none, is found even if no global points to it.
    for (eng::Node* child : layer->getChildren()) hintLayers += dynamic_cast<Hand_Indication*>(child) != nullptr;
    if (p.hand) {
      ASSERT_NE(*p.hand, nullptr);
      EXPECT_EQ((*p.hand)->getParent(), layer);
      EXPECT_EQ((*p.hand)->getLocalZOrder(), p.handZ);
      EXPECT_EQ(hintLayers, 1);
    } else {
      EXPECT_EQ(hintLayers, 0);
    }
  }
}

}  // namespace
}  // namespace services_test
