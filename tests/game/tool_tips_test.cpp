// A dragged tool is drawn where its hit is tested. Every drag step places the
// scene's probe at the finger plus the tool's tip offset, so a player who lays
// the drawn tip of the tool on the target's ring must find the probe there: the
// probe's centre lies inside the picture that moves with the finger, near its far
// end. Each level script is played through the host's runner, touches going in
// as frame pixels through the game's view; before the first move after each
// touch start the finger reports two moves where it rests (the second one unit
// aside), as a real finger does, and the tool in hand and the probe are read
// from the running scene between them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "eng/eng.h"
#include "java_side.h"
#include "options.h"
#include "real_game.h"
#include "runner.h"
#include "script.h"
#include "trace.h"

namespace {

namespace fs = std::filesystem;
using eng::Vec2;

// What one move of a finger at rest showed: the probe placed by the move and the
// pictures that moved with the finger.
struct Reading {
  int line = 0;  // the script line of the move that follows
  std::string probe;
  Vec2 offset;  // the probe's centre from the finger, design units
  struct Picture {
    std::string name;
    std::string file;
    eng::Size size;
    float scale = 1;
    float rotation = 0;
    Vec2 anchor;
    Vec2 local;  // the probe's centre in the picture's own units
  };
  std::vector<Picture> moved;
};

void collect(eng::Node* n, std::vector<eng::Node*>& out) {
  out.push_back(n);
  for (eng::Node* c : n->getChildren()) collect(c, out);
}

bool isProbeName(const std::string& name) {
  return name == "tipProbe" || name == "cleanerProbe" || name == "cementProbe";
}

Vec2 centreInWorld(const eng::Node* n) {
  const eng::Size s = n->getContentSize();
  return n->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
}

// The game started as the host starts it, from a fresh store of its own, at the
// design frame size.
class Play {
 public:
  explicit Play(const std::string& tag)
      : data_(fs::temp_directory_path() / ("tool_tips-" + tag + "-" + std::to_string(::getpid()))) {
    trace_.install();
    java_.install();
    eng::JavaStandIn::getInstance()->setRecording(false);
    eng::UserDefault::setSyncToDisk(false);
    eng::UserDefault::setDataDirectory(data_.string());
    std::error_code ec;
    fs::remove(eng::UserDefault::getFilePath(), ec);
    eng::UserDefault::setDataDirectory(data_.string());
    eng::TextureCache::getInstance()->setAssetDirectory(SURGERY_ASSET_DIR);
    hooks_.libraryEntry(nullptr);
    eng::Application* app = eng::Application::getInstance();
    app->initGLContextAttrs();
    eng::GLView::setDefaultFrameSize(1024, 768);
    app->applicationDidFinishLaunching();
    runner_ = std::make_unique<Runner>(hooks_, java_, trace_, options_);
  }
  ~Play() {
    runner_.reset();
    eng::UserDefault::getInstance()->close();
    eng::Director::reset();
    java_.uninstall();
    trace_.uninstall();
    eng::AudioEngine::reset();
    std::error_code ec;
    fs::remove_all(data_, ec);
  }

  // Runs the script, with the finger's two resting moves (read) before the
  // first move after each touch start, before the first move after a wait with
  // the finger kept down (a step may have put a tool back into its hand), and
  // at the start of each drag; returns what each pair showed when a probe moved
  // with the finger.
  std::vector<Reading> play(const std::string& text) {
    Script script;
    const std::string bad = parseScript(text, script);
    EXPECT_EQ(bad, "");
    std::map<int, Vec2> fingerAt;
    std::set<int> resting;
    std::vector<Reading> out;
    for (const Command& c : script.commands) {
      if (runner_->stoppedByScript()) break;
      const auto n = c.numbers();
      if (c.op == Command::Op::Down) {
        fingerAt[c.touchId] = {float(n[0]), float(n[1])};
        resting.insert(c.touchId);
      } else if (c.op == Command::Op::Move && fingerAt.count(c.touchId)) {
        if (resting.erase(c.touchId)) read(fingerAt[c.touchId], c.touchId, c.line, out);
        fingerAt[c.touchId] = {float(n[0]), float(n[1])};
      } else if (c.op == Command::Op::Up) {
        fingerAt.erase(c.touchId);
        resting.erase(c.touchId);
      } else if (c.op == Command::Op::Wait || c.op == Command::Op::Frames || c.op == Command::Op::Until) {
        for (const auto& [id, at] : fingerAt) resting.insert(id);
      } else if (c.op == Command::Op::Drag) {
        // The drag as the runner makes it, with the resting moves after its start.
        const Vec2 from{float(n[0]), float(n[1])}, to{float(n[2]), float(n[3])};
        const long steps = std::max(1L, Runner::framesFor(n[4]));
        std::ostringstream lines;
        lines << "down " << from.x << " " << from.y << "\n";
        runText(lines.str());
        read(from, 0, c.line, out);
        lines.str("");
        for (long k = 1; k <= steps; ++k) {
          const Vec2 p = from + (to - from) * (float(k) / float(steps));
          lines << "move " << p.x << " " << p.y << "\n";
        }
        lines << "up " << to.x << " " << to.y << "\n";
        runText(lines.str());
        continue;
      }
      runOne(c);
    }
    return out;
  }

 private:
  void runOne(const Command& c) {
    Script one;
    one.commands.push_back(c);
    runner_->run(one);
  }
  void runText(const std::string& text) {
    Script s;
    EXPECT_EQ(parseScript(text, s), "");
    runner_->run(s);
  }

  // Two moves of finger `id` where it rests at `at` (design units), the second
  // one unit up and to the right: what moved with the finger between them is in
  // the hand, and the probe among them was placed by the step.
  void read(Vec2 at, int id, int line, std::vector<Reading>& out) {
    const Vec2 nudge{1, 1};
    moveTo(at, id);
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) return;
    std::vector<eng::Node*> before;
    collect(scene, before);
    // Where each node's anchor is on the canvas.
    std::map<eng::Node*, Vec2> was;
    for (eng::Node* n : before) was[n] = n->convertToWorldSpaceAR(Vec2());
    moveTo(at + nudge, id);
    if (eng::Director::getInstance()->getRunningScene() != scene) return;
    std::vector<eng::Node*> withFinger;
    std::vector<eng::Node*> after;
    collect(scene, after);
    for (eng::Node* n : after) {
      auto it = was.find(n);
      if (it != was.end() && (n->convertToWorldSpaceAR(Vec2()) - it->second - nudge).length() < 0.01f)
        withFinger.push_back(n);
    }
    const eng::Node* probe = nullptr;
    for (eng::Node* n : withFinger)
      if (isProbeName(n->getName())) probe = n;
    if (!probe) return;
    Reading r;
    r.line = line;
    r.probe = probe->getName();
    const Vec2 tip = centreInWorld(probe);
    r.offset = tip - (at + nudge);
    for (eng::Node* n : withFinger) {
      auto* s = dynamic_cast<eng::Sprite*>(n);
      if (!s || isProbeName(s->getName()) || !visibleChain(s)) continue;
      Reading::Picture p;
      p.name = s->getName();
      p.file = s->getTextureFile();
      p.size = s->getContentSize();
      p.scale = s->getScaleX();
      p.rotation = s->getRotation();
      p.anchor = s->getAnchorPoint();
      p.local = s->convertToNodeSpace(tip);
      r.moved.push_back(p);
    }
    out.push_back(r);
  }
  void moveTo(Vec2 at, int id) {
    std::ostringstream move;
    move << "move " << at.x << " " << at.y << " " << id << "\n";
    runText(move.str());
  }

  GameHooks hooks_ = gameHooks();
  Trace trace_{nullptr};
  JavaSide java_{hooks_};
  Options options_;
  std::unique_ptr<Runner> runner_;
  fs::path data_;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A probe this close to the finger is not a tip to aim: the piece is laid where
// the finger is (a plate, a clamp, a bandage).
constexpr float kAimedTip = 40;

// Empty when the probe's centre lies inside the picture as drawn (turned and
// scaled as the scene has it) and, along the picture's long side, within a
// quarter of its length from the end on the probe's side of the finger; else
// what is wrong.
std::string tipMisses(const Reading::Picture& p) {
  const float w = p.size.width, h = p.size.height;
  std::ostringstream why;
  why << p.file << " (" << w << " x " << h << ", anchor " << p.anchor.x << ", " << p.anchor.y
      << ", rotation " << p.rotation << ", scale " << p.scale << ") has the probe at " << p.local.x
      << ", " << p.local.y << " of its own units: ";
  if (p.local.x < 0 || p.local.y < 0 || p.local.x > w || p.local.y > h) return why.str() + "outside it";
  // Along one side: how far the probe is from the end it lies towards.
  auto fromEnd = [](float at, float length, float anchor) {
    return at > anchor * length ? length - at : at;
  };
  const float length = std::max(w, h);
  const bool alongX = w >= h && fromEnd(p.local.x, w, p.anchor.x) <= length / 4;
  const bool alongY = h >= w && fromEnd(p.local.y, h, p.anchor.y) <= length / 4;
  if (alongX || alongY) return "";
  return why.str() + "not within a quarter of its length from its far end";
}

// One drag step of a level: the picture in the hand that draws the tool's tip
// (the node's name and the file it shows then), and where the step puts the
// probe from the finger.
struct DragStep {
  int level;
  const char* node;
  const char* picture;
  Vec2 tip;
};

// Every drag step whose probe is a tip away from the finger, in play order.
// Two steps are not here: no picture can be sized for them, since the scene
// holds the tool by a point near one end of it and puts the tip beyond that
// end (the liver's suction, anchor (0.2, 0.8) with its tip at (-90, 150); the
// finger's needle, anchor (0.4, 0.95) turned by -90 with its tip at (-40, -140)).
const DragStep kDragSteps[] = {
    // brain
    {1, "useTool1", "Use_1vek.png", {0, -170}},
    {1, "useTool1", "injection_1vek.png", {0, -220}},
    {1, "useTool2", "Use_2vek.png", {0, -170}},
    {1, "useTool2", "iodin_scissor_2vek.png", {-100, 105}},
    {1, "useTool3", "Use_3vek.png", {10, 170}},
    {1, "useTool4", "Use_4vek.png", {10, 170}},
    {1, "useTool5", "Use_5vek.png", {120, -150}},
    {1, "useTool5", "skin_removevek.png", {120, -150}},
    {1, "useTool6", "cutter_ani_2vek.png", {10, 170}},
    {1, "useTool7", "Use_7vek.png", {-130, -90}},
    {1, "useTool8", "Use_8vek.png", {-110, -65}},
    {1, "useTool9", "Use_9vek.png", {-15, -110}},
    {1, "useTool10", "Use_10vek.png", {40, -30}},
    // liver
    {2, "introItem", "9vek2.png", {60, 150}},
    {2, "useTool1", "Se1vek.png", {0, -170}},
    {2, "useTool1", "injection_ani_1vek2.png", {-100, -140}},
    {2, "useTool2", "Se2vek.png", {0, -170}},
    {2, "useTool2", "iodin_scissor_2vek.png", {-100, 105}},
    {2, "useTool3", "Se3vek.png", {-120, -75}},
    {2, "useTool4", "Se4vek.png", {-130, -80}},
    {2, "useTool7", "Se7vek.png", {-130, -80}},
    {2, "useTool9", "Se9vek.png", {-215, -50}},
    {2, "useTool10", "Se10vek.png", {-145, -60}},
    {2, "useTool11", "Se11vek.png", {-45, 60}},
    {2, "useTool12", "Se12vek.png", {55, 15}},
    // neck
    {3, "useTool3", "neckview_use_3.png", {-130, 90}},
    // skin
    {4, "useTool1", "Use_111vek.png", {0, -170}},
    {4, "useTool1", "iodin_scissor_2vek.png", {-100, 105}},
    {4, "useTool3", "Use_113vek.png", {-100, 105}},
    {4, "useTool4", "Use_114vek.png", {-15, -110}},
    {4, "useTool5", "Use_115vek.png", {-85, -105}},
    // hand
    {5, "useTool2", "Hand_UseTool_2.png", {10, -150}},
    {5, "useTool2", "cotton-liquid-use.png", {-100, -110}},
    {5, "useTool6", "Hand_UseTool_6.png", {-74, -139}},
    {5, "useTool7", "Hand_UseTool_7.png", {-30, -120}},
    // knee
    {6, "useTool1", "BackSpine_scissor_cotton_2.png", {10, -140}},
    {6, "useTool4", "Knee_UseTool_4.png", {135, -106}},
    {6, "useTool7", "Knee_UseTool_7.png", {272, 24}},
    // eye
    {7, "useTool3", "usetool_3_EyeSurgery.png", {-155, -105}},
    {7, "injector", "injection_use_1_EyeSurgery.png", {-130, 175}},
    {7, "useTool5", "usetool_5_EyeSurgery.png", {-120, -105}},
    {7, "useTool5", "tweezer_2_EyeSurgery.png", {-120, -105}},
    // thigh
    {8, "syringeOnThigh", "injection_1_on_thigh.png", {-173, -100}},
    {8, "applyScissor", "apply_scisser_thigh.png", {-80, 140}},
    {8, "useTool3", "Thigh_Usetool_3.png", {-10, -150}},
    {8, "useTool4", "Thigh_Usetool_4.png", {-84, 165}},
    {8, "driver", "screw_driver_thigh.png", {-40, -105}},
    // lungs
    {9, "useTool1", "t_injection_1_lungs.png", {-5, -171}},
    {9, "useTool1", "injection_apply_1_lungs.png", {-175, -90}},
    {9, "useTool2", "deep_scisser_1_lungs.png", {0, -128}},
    {9, "useTool2", "apply_scisser_lungs.png", {-123, 105}},
    {9, "useTool3", "marker_lungs.png", {-120, -77}},
    {9, "useTool4", "scalpel_lungs.png", {-173, -50}},
    {9, "useTool6", "laser_lungs.png", {-115, -2}},
    {9, "useTool7", "Bovie_lungs.png", {-133, -97}},
    {9, "useTool8", "cream_lungs.png", {-132, -91}},
    // toe
    {10, "useTool2", "use2.png", {-120, -59}},
    {10, "useTool3", "use3.png", {10, -150}},
    {10, "useTool3", "scissor_cotton_2.png", {10, -140}},
    {10, "useTool4", "use4.png", {-162, 40}},
    {10, "useTool4", "nail-file-animation-2.png", {-162, 40}},
    {10, "useTool5", "use5.png", {105, 170}},
    {10, "useTool6", "use6.png", {-197, 10}},
    // ribs
    {11, "filledSyringe", "injection-use-1_ribs.png", {-133, -93}},
    {11, "wetSwab", "apply_scisser_thigh.png", {-80, 140}},
    {11, "useTool3", "marker-use_ribs.png", {-99, -107}},
    {11, "useTool4", "scalpel-use_ribs.png", {-143, -82}},
    {11, "sprayTool", "spray-use-1_ribs.png", {-114, 36}},
    {11, "tweezerDown", "tweezer-use-down_ribs.png", {-67, -126}},
    {11, "boneCutter", "bone-cutter-1_ribs.png", {-78, 69}},
    {11, "screwDriver", "screw_driver_thigh.png", {-40, -105}},
    // shoulder
    {12, "useTool2", "BackSpine_scissor_cotton_2.png", {10, -140}},
    {12, "useTool6", "Soulder_UseTool_6.png", {125, 60}},
    {12, "useTool7", "Soulder_UseTool_7.png", {-70, -60}},
    // foot
    {13, "useTool2", "Thumb_use2.png", {-1, -210}},
    {13, "filledSyringe", "injection_91vek.png", {-100, -110}},
    {13, "useTool3", "Thumb_use3.png", {10, -150}},
    {13, "useTool3", "scissor_cotton_2.png", {10, -140}},
    {13, "useTool7", "Thumb_use7.png", {-74, -138}},
    {13, "useTool8", "Thumb_use8.png", {-91, -79}},
    {13, "useTool9", "Thumb_use9.png", {70, -66}},
    // back spine
    {14, "useTool2", "BackSpine_scissor_cotton_2.png", {10, -140}},
    {14, "useTool6", "BackSpine_UseTool_6.png", {-120, 0}},
    {14, "useTool6", "BackSpine_drill_2.png", {-120, 0}},
    {14, "useTool8", "BackSpine_UseTool_8.png", {-75, -55}},
    // heart
    {15, "fillSyringe", "Injection_3_lollyliqued_.png", {-1, -184}},
    {15, "filledSyringe", "Injection_1_lolly.png", {-116, 156}},
    {15, "cottonSwab", "scissor_cotton_1.png", {10, -150}},
    {15, "cottonSwab", "scissor_cotton_2.png", {10, -140}},
    {15, "scalpel", "scalpel.png", {-149, -108}},
    {15, "laser", "laser.png", {-200, -30}},
    {15, "needle", "needle.png", {70, -66}},
    // finger
    {16, "useTool1", "Oos_1vek.png", {0, -170}},
    {16, "useTool1", "injection_91vek.png", {0, -220}},
    {16, "useTool2", "Oos_2vek.png", {0, -170}},
    {16, "useTool2", "iodin_scissor_2vek.png", {-100, 105}},
    {16, "useTool3", "Oos_3vek.png", {-180, -45}},
    {16, "useTool4", "Oos_4vek.png", {-215, -50}},
    {16, "useTool6", "Oos_6vek.png", {-30, -160}},
    {16, "useTool7", "Oos_7vek.png", {-15, -210}},
    // ear
    {17, "useTool1", "bottle_injection_1_ears.png", {-8, -191}},
    {17, "useTool1", "use_injection_1_ears.png", {-165, -144}},
    {17, "useTool2", "deep_scisser_1_lungs.png", {0, -128}},
    {17, "useTool2", "apply_scisser_lungs.png", {-123, 105}},
    {17, "useTool3", "marker_lungs.png", {-120, -77}},
    {17, "useTool4", "scalpel_lungs.png", {-173, -50}},
    {17, "useTool6", "drill_animation_1_ears.png", {171, 78}},
    {17, "useTool7", "camera_off.png", {201, 198}},
    {17, "useTool8", "tweezer_use_ears.png", {150, 80}},
    {17, "useTool9", "laser_lungs.png", {-115, -2}},
    {17, "useTool10", "cream_lungs.png", {-132, -91}},
    {17, "useTool11", "glue_ears.png", {152, 0}},
    // kidney
    {18, "useTool2", "Kidney_bottle_cotton_scisser_2.png", {10, -140}},
    {18, "useTool6", "Kidney_UseTool_6.png", {-190, 60}},
    {18, "useTool7", "Kidney_UseTool_7.png", {-110, -40}},
    {18, "useTool8", "Kidney_UseTool_8.png", {-130, 80}},
};

const DragStep* stepFor(int level, const Reading& r) {
  for (const DragStep& s : kDragSteps)
    if (s.level == level && (r.offset - s.tip).length() < 1)
      for (const auto& p : r.moved)
        if (p.name == s.node && p.file == s.picture) return &s;
  return nullptr;
}

struct LevelCase {
  int level;
  const char* script;
};

const LevelCase kLevels[] = {
    {1, "brain_level1"},   {2, "liver_level2"},  {3, "neck_level3"},     {4, "skin_level4"},
    {5, "hand_level5"},    {6, "knee_level6"},   {7, "eye_level7"},      {8, "thigh_level8"},
    {9, "lungs_level9"},   {10, "toe_level10"},  {11, "ribs_level11"},   {12, "shoulder_level12"},
    {13, "foot_level13"},  {14, "backspine_level14"}, {15, "heart_level15"}, {16, "finger_level16"},
    {17, "ear_level17"},   {18, "kidney_level18"},
};

// The steps left out of the table above, by the picture in the hand.
bool leftOut(int level, const Reading& r) {
  for (const auto& p : r.moved)
    if ((level == 2 && p.file == "Se8vek.png") || (level == 16 && p.file == "Oos_8vek.png")) return true;
  return false;
}

std::string movedText(const Reading& r) {
  std::string text;
  for (const auto& p : r.moved) text += " " + p.name + " " + p.file;
  return text;
}

class ToolTips : public ::testing::TestWithParam<LevelCase> {};

// Each step of the table is reached by its level's script, and at that moment
// the probe lies at the drawn tip of the tool in hand; a step that aims a tip
// and is not in the table fails too, so that a new step comes with its size.
TEST_P(ToolTips, TheProbeLiesAtTheDrawnTipOfTheToolInHand) {
  const LevelCase& lc = GetParam();
  Play play(lc.script);
  const auto readings = play.play(readFile(fs::path(SCRIPT_DIR) / (std::string(lc.script) + ".txt")));
  std::map<const DragStep*, int> reached;
  for (const Reading& r : readings) {
    // A probe that moved alone: the tool is busy on its own (a screw driven)
    // and follows the finger again afterwards.
    if (r.offset.length() < kAimedTip || r.moved.empty()) continue;
    const DragStep* step = stepFor(lc.level, r);
    if (!step) {
      if (!leftOut(lc.level, r))
        ADD_FAILURE() << "the move before line " << r.line << " puts " << r.probe << " at " << r.offset.x
                      << ", " << r.offset.y << " from the finger, a step the table lacks (moved:" << movedText(r) << ")";
      continue;
    }
    ++reached[step];
    for (const auto& p : r.moved) {
      if (p.name != step->node || p.file != step->picture) continue;
      EXPECT_EQ(tipMisses(p), "") << "level " << lc.level << ", the move before line " << r.line
                                  << ", tip at " << step->tip.x << ", " << step->tip.y;
    }
  }
  for (const DragStep& s : kDragSteps) {
    if (s.level != lc.level) continue;
    EXPECT_GT(reached[&s], 0) << "level " << lc.level << ": no move had " << s.node << " (" << s.picture
                                << ") in hand with the probe at " << s.tip.x << ", " << s.tip.y;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, ToolTips, ::testing::ValuesIn(kLevels),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

}  // namespace
