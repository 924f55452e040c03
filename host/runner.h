// Runs a parsed script against the engine: frames of 1/60 s of game time, input
// in frame pixels, Java answers and reports, checks, dumps and the monkey.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "eng/base.h"
#include "game_hooks.h"
#include "options.h"
#include "script.h"

class JavaSide;
class Output;
class Trace;

namespace eng {
class Node;
struct JavaCall;
}

// Says on standard error, even when quiet, that the settings store has stopped
// being saved (once, however many flushes fail) and that it is saved again.
class StoreWatch {
 public:
  // Looks at the last flush; call after anything that may have flushed.
  void check();
  // True while the last flush failed.
  bool failing() const { return !error_.empty(); }

 private:
  std::string error_;
};

class Runner {
 public:
  // `output` (may be null: headless) is shown every frame and takes snapshots.
  Runner(const GameHooks& hooks, JavaSide& java, Trace& trace, const Options& options,
         Output* output = nullptr);

  // Runs every command; 0 when every check held, 1 otherwise. Messages go to
  // standard error.
  int run(const Script& script);
  // Frames until the game ends the program (a window run after its script).
  void runUntilEnded();
  // True when the script stopped the run (quit, or an until that timed out).
  bool stoppedByScript() const { return stop_; }
  // From here on each frame ends no earlier than 1/60 s after the one before
  // (--realtime from the start; a window run at its script's `realtime` line,
  // and after its script).
  void pace();
  bool paced() const { return paced_; }

  // One frame of 1/60 s; then the Java side makes the reports now due.
  void frame();
  void frames(long n);
  // Frames that `seconds` of game time take (at least the time, never a frame
  // too many for whole multiples of 1/60 s).
  static long framesFor(double seconds);

  struct Eval {
    bool ok = false;
    std::string expected, found;
  };
  // `explain`: with the expected and found texts (else only ok).
  Eval evaluate(const Condition& c, bool explain = true) const;

  // Design units (origin bottom left) to the device's frame pixels (origin top
  // left) through the game's view.
  eng::Vec2 toFrame(eng::Vec2 design) const;

  // The running scene's name as the trace gives it: the class of its layer.
  static std::string runningSceneName();

  uint64_t framesRun() const { return frames_; }
  // Checked after every frame (not owned; nullptr: not watched).
  void setStoreWatch(StoreWatch* watch) { storeWatch_ = watch; }
  int failures() const { return failures_; }

 private:
  void execute(const Command& c);
  void touch(int phase, eng::Vec2 design, int id);
  void key(int code);
  void drag(eng::Vec2 from, eng::Vec2 to, long steps, int id);
  void monkey(const Command& c);
  void dump(const Command& c);
  void snapshot(const Command& c);
  void fail(int line, const std::string& what, const Eval& e);
  bool ended() const;
  Eval evalNode(const Condition& c, bool explain) const;

  GameHooks hooks_;
  // Node conditions walk the tree only after a change.
  mutable NodeFinder finder_;
  JavaSide& java_;
  Trace& trace_;
  Options options_;
  Output* output_ = nullptr;
  uint64_t frames_ = 0;
  // What `java` and `java-args` conditions can read, for the methods the script
  // names: calls since the last mark and the last call's arguments. Written by
  // the stand-in's observer, from any thread.
  struct JavaSeen {
    long count = 0;
    std::string lastArgs = "(no call)";
  };
  void watch(const Condition& c);
  void noteJavaCall(const eng::JavaCall& call);
  mutable std::mutex javaMutex_;
  std::map<std::string, JavaSeen> javaSeen_;
  int failures_ = 0;
  bool stop_ = false;
  // A termination request has ended the run.
  bool endRequested_ = false;
  StoreWatch* storeWatch_ = nullptr;
  bool paced_ = false;
  // When pacing began, and the frames run before it.
  std::chrono::steady_clock::time_point paceStart_;
  uint64_t paceFrames_ = 0;
};

// True when the node and every ancestor are visible.
bool visibleChain(const eng::Node* n);
