/*
 * Plays a script's commands against the engine in steps of 1/60 s of game time, and judges its
 * conditions. run first registers what the conditions will read, then passes the commands to
 * execute; whatever takes time goes through frame, which advances the engine and then delivers
 * Java reports, output, the store check and the trace. evaluate and evalNode read the engine's
 * state directly, and Java calls from javaSeen_, which an observer fills under javaMutex_. fail
 * counts failures for the exit status, stop_ ends the script early, and ended() tells that the
 * game itself has left.
 */
#include "runner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "dump.h"
#include "end_request.h"
#include "eng/audio.h"
#include "eng/director.h"
#include "eng/file.h"
#include "eng/java.h"
#include "eng/log.h"
#include "eng/node.h"
#include "eng/scene.h"
#include "eng/settings.h"
#include "eng/trace.h"
#include "java_side.h"
#include "output.h"
#include "selector.h"
#include "trace.h"

namespace {

// The step handed to the engine is the same whether or not the run is paced, so pacing changes how
// long a run takes and not what the game computes.
constexpr float kFrame = 1.f / 60.f;
enum { kDown, kMove, kUp };

// As printf's "%g"; conditions checked every frame build their messages with
// it, and to_chars skips printf's locale and format parsing.
std::string num(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// Texts come out bare, without quotes, which is the form a script's expected arguments must have.
// A value of none of these types reads "void".
std::string describe(const eng::JavaValue& v) {
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* f = std::get_if<float>(&v)) return num(*f);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return "void";
}

// splitmix64: a generator whose sequence is the same on every platform, so that
// a monkey seed replays exactly.
struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // `n` must be above 0, since it is the divisor. The result runs from 0 to n - 1.
  int below(int n) { return int(next() % uint64_t(n)); }
  // Keeps the top 24 bits, as many as a float holds exactly. The largest result is
  // 16777215/16777216, so 1 itself does not occur.
  float unit() { return float(next() >> 40) / float(1 << 24); }
};

}  // namespace

// A node counts as visible only when it and all its ancestors are. A null node gives true, because
// the loop finds nothing hidden.
bool visibleChain(const eng::Node* n) {
  for (; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

void StoreWatch::check() {
  const std::string& now = eng::UserDefault::getWriteError();
  // Speaks only when saving starts to fail or works again. While it keeps failing, a changed
  // message is just remembered, so a failure lasting hundreds of frames prints one line.
  if (now == error_ || (!now.empty() && !error_.empty())) {
    error_ = now;
    return;
  }
  if (!now.empty())
    std::fprintf(stderr, "surgery: cannot save the settings store: %s (retried at every flush)\n",
                 now.c_str());
  else
    std::fprintf(stderr, "surgery: the settings store is saved again\n");
  error_ = now;
}

Runner::Runner(const GameHooks& hooks, JavaSide& java, Trace& trace, const Options& options,
               Output* output)
    : hooks_(hooks), java_(java), trace_(trace), options_(options), output_(output) {
  if (options_.realtime) pace();
}

long Runner::framesFor(double seconds) {
  // 1e-6 absorbs the error of decimal seconds: 0.5 s is 30 frames, not 31.
  double f = std::ceil(seconds * 60.0 - 1e-6);
  return f < 0 ? 0 : long(f);
}

// The one place where game time advances. The engine steps first, so the reports, the picture and
// the store check that follow all see the state at the end of this frame.
void Runner::frame() {
  eng::Director* d = eng::Director::getInstance();
  d->mainLoop(kFrame);
  // Reports due by the end of this frame reach the game's listener at the start
  // of the next one, as posted work.
  java_.deliverDue(d->getTotalTime());
  ++frames_;
  if (output_) output_->afterFrame();
  if (storeWatch_) storeWatch_->check();
  // endRequested_ makes this happen once, though the request may still read as set on later
  // frames.
  if (int sig = endRequest(); sig != 0 && !endRequested_) {
    endRequested_ = true;
    // Asked from outside (a kill, the terminal closed): the run ends as on a
    // window's close, through the host's normal end, which flushes the store.
    eng::trace("host", std::string(endRequestName(sig)) + ": the game leaves as on a close");
    d->end();
  }
  // The due time is counted from the start of pacing and not from the last frame, so rounding does
  // not add up: 90 frames after pace it is 1.5 s. If a frame runs late the due time has already
  // passed, the sleep returns at once and the next frames catch up.
  if (paced_) {
    // The host's only wall-clock read: the game itself sees nothing but dt.
    auto due = paceStart_ +
               std::chrono::microseconds(int64_t(double(frames_ - paceFrames_) * 1e6 / 60.0));
    std::this_thread::sleep_until(due);
  }
  // A run can be followed as it goes (tail -f, a pipe): its trace is out by the
  // end of every frame, whoever wrote the lines (a paced run's, line by line).
  // At most one write a frame: 3,000 in the soak script's 36,000 frames.
  trace_.flush();
}

// Later calls do nothing, so a "realtime" line in a run that is already paced does not move its
// time base. Frames run before the first call are left out of the count through paceFrames_.
void Runner::pace() {
  if (paced_) return;
  paced_ = true;
  paceStart_ = std::chrono::steady_clock::now();
  paceFrames_ = frames_;
}

void Runner::frames(long n) {
  // Tests for the end before each frame, so a long wait stops as soon as the game has left.
  for (long i = 0; i < n && !ended(); ++i) frame();
}

void Runner::runUntilEnded() {
  // A person plays now: frames at the device's rate.
  pace();
  while (!ended()) frame();
}

bool Runner::ended() const { return eng::Director::getInstance()->isEnded(); }

std::string Runner::runningSceneName() {
  eng::Scene* s = eng::Director::getInstance()->getRunningScene();
  if (!s) return "(none)";
  // Names the first child that is a Layer, since that is the class that tells screens apart when
  // the scene around it is a plain one. Without such a child the scene's own class is used.
  for (eng::Node* child : s->getChildren())
    if (dynamic_cast<eng::Layer*>(child)) return child->getClassName();
  return s->getClassName();
}

eng::Vec2 Runner::toFrame(eng::Vec2 design) const {
  if (eng::GLView* view = eng::Director::getInstance()->getOpenGLView())
    return view->designToFrame(design);
  // Without a view there is no scale to apply, so only the y axis is turned over: at a frame
  // height of 768, design y 100 becomes 668.
  return {design.x, float(options_.frameHeight) - design.y};
}

// Takes design coordinates and hands the view frame pixels, the way a device reports a touch. No
// frame runs here; the caller decides when the game gets to act on it.
void Runner::touch(int phase, eng::Vec2 design, int id) {
  eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
  if (!view) {
    eng::logLine(eng::LogLevel::Warn, "host", "no view yet: touch dropped");
    return;
  }
  eng::Vec2 f = toFrame(design);
  if (phase == kDown) view->handleTouchBegan(id, f.x, f.y);
  else if (phase == kMove) view->handleTouchMoved(id, f.x, f.y);
  else view->handleTouchEnded(id, f.x, f.y);
}

// Press and release each get a frame of their own, so a key costs two frames.
void Runner::key(int code) {
  eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
  if (!view) return;
  view->handleKey(eng::KeyCode(code), true);
  frame();
  view->handleKey(eng::KeyCode(code), false);
  frame();
}

// Takes steps + 2 frames: one for the press, one for each move, one for the release. From x 100 to
// x 400 in 3 steps the moves land on 200, 300 and 400, so the last move is already at the end
// point. A game that ends midway cuts the moves short, but the finger is still lifted.
void Runner::drag(eng::Vec2 from, eng::Vec2 to, long steps, int id) {
  touch(kDown, from, id);
  frame();
  // Keeps the division below away from zero and gives a drag of no duration one move.
  if (steps < 1) steps = 1;
  for (long k = 1; k <= steps && !ended(); ++k) {
    float t = float(k) / float(steps);
    touch(kMove, from + (to - from) * t, id);
    frame();
  }
  touch(kUp, to, id);
  frame();
}

void Runner::watch(const Condition& c) {
  if (c.kind == Condition::Kind::Trace) {
    trace_.watch(c.text);
  } else if (c.kind == Condition::Kind::Java || c.kind == Condition::Kind::JavaArgs) {
    std::lock_guard lock(javaMutex_);
    // try_emplace leaves an existing entry alone, so several conditions on one method share a
    // counter. Both kinds of Java condition use the same entry, keyed by method name without its
    // class.
    javaSeen_.try_emplace(c.text);
  }
}

void Runner::noteJavaCall(const eng::JavaCall& call) {
  std::lock_guard lock(javaMutex_);
  auto it = javaSeen_.find(call.methodName);
  // Methods that no condition asks about are dropped here, so a long run does not pile up calls.
  if (it == javaSeen_.end()) return;
  ++it->second.count;
  std::string args;
  // Joins the arguments with commas and no spaces: an int 3 and a true give "3,true". Only the
  // latest call's arguments are kept.
  for (size_t a = 0; a < call.args.size(); ++a) args += (a ? "," : "") + describe(call.args[a]);
  it->second.lastArgs = std::move(args);
}

int Runner::run(const Script& script) {
  // Only what the script's conditions can read is kept while it runs.
  for (const Command& c : script.commands)
    if (c.op == Command::Op::Until || c.op == Command::Op::Expect) watch(c.condition());
  eng::JavaStandIn::getInstance()->setObserver([this](const eng::JavaCall& call) { noteJavaCall(call); });
  for (const Command& c : script.commands) {
    if (stop_) break;
    // Once the game has ended the program only its final state can be looked at.
    if (ended() && c.op != Command::Op::Expect && c.op != Command::Op::Dump &&
        c.op != Command::Op::Snapshot)
      continue;
    execute(c);
  }
  // The observer holds a pointer to this runner, so it is taken off before the runner can go away.
  eng::JavaStandIn::getInstance()->setObserver(nullptr);
  return failures_ ? 1 : 0;
}

// Counts and reports but does not stop the script; callers for whom going on makes no sense set
// stop_ themselves.
void Runner::fail(int line, const std::string& what, const Eval& e) {
  ++failures_;
  std::fprintf(stderr, "line %d: %s\n  expected: %s\n  found:    %s\n", line, what.c_str(),
               e.expected.c_str(), e.found.c_str());
  eng::trace("host", "line " + std::to_string(line) + ": " + what);
}

void Runner::execute(const Command& c) {
  using Op = Command::Op;
  eng::Director* d = eng::Director::getInstance();
  const auto n = c.numbers();
  switch (c.op) {
    case Op::Wait: frames(framesFor(n[0])); break;
    case Op::Frames: frames(long(n[0])); break;
    case Op::Tap:
      // The frame between press and release lets the game handle them as separate events, so a tap
      // takes two frames.
      touch(kDown, {float(n[0]), float(n[1])}, 0);
      frame();
      touch(kUp, {float(n[0]), float(n[1])}, 0);
      frame();
      break;
    case Op::Down:
    case Op::Move:
    case Op::Up:
      touch(c.op == Op::Down ? kDown : c.op == Op::Move ? kMove : kUp,
            {float(n[0]), float(n[1])}, c.touchId);
      frame();
      break;
    case Op::Drag:
      drag({float(n[0]), float(n[1])}, {float(n[2]), float(n[3])}, framesFor(n[4]), 0);
      break;
    case Op::Key: key(int(c.key())); break;
    case Op::Background:
      if (auto* app = eng::Application::getInstance()) app->applicationDidEnterBackground();
      break;
    case Op::Foreground:
      if (auto* app = eng::Application::getInstance()) app->applicationWillEnterForeground();
      break;
    case Op::Java: {
      std::string error;
      java_.setAnswer(c.name(), c.value(), error);
      eng::trace("host", "java " + c.name() + " = \"" + c.value() + "\"");
      break;
    }
    case Op::JavaRemove:
      java_.removeMethod(c.name());
      eng::trace("host", "java " + c.name() + " removed");
      break;
    case Op::JavaCallback:
      java_.sendNow(c.name() == "loaded"   ? JavaSide::Report::Loaded
                    : c.name() == "failed" ? JavaSide::Report::Failed
                                         : JavaSide::Report::Earned);
      break;
    case Op::Until: {
      long limit = framesFor(c.timeout());
      // The condition is checked before any frame runs, so one that already holds costs no time. A
      // timeout of 0.5 s allows 30 frames and therefore 31 checks, the last one after the final
      // frame.
      for (long i = 0;; ++i) {
        if (evaluate(c.condition(), false).ok) break;
        if (i >= limit || ended()) {
          // The loop's checks leave their texts empty, so the condition is evaluated once more to
          // get the expected and found texts for the message.
          Eval e = evaluate(c.condition());
          if (e.ok) break;  // a Java report that came in meanwhile
          fail(c.line,
               (ended() ? "the game ended the program while waiting for: "
                        : "until timed out after " + num(c.timeout()) + " s: ") +
                   c.condition().source,
               e);
          // The commands after an until count on its condition, so the script ends here. A failed
          // expect lets it continue.
          stop_ = true;
          break;
        }
        frame();
      }
      break;
    }
    case Op::Expect: {
      Eval e = evaluate(c.condition());
      if (!e.ok) fail(c.line, "expect failed: " + c.condition().source, e);
      break;
    }
    case Op::Mark:
      trace_.mark();
      {
        std::lock_guard lock(javaMutex_);
        // Resets the counts but keeps the entries: erasing them would end the watch on these
        // methods, and later conditions would read 0 calls.
        for (auto& [method, seen] : javaSeen_) seen = JavaSeen{};
      }
      break;
    case Op::Dump: dump(c); break;
    case Op::Snapshot: snapshot(c); break;
    case Op::Monkey: monkey(c); break;
    case Op::Level: {
      int level = int(n[0]);
      // The scene is made before the stack is touched, so a level without one leaves the running
      // scene as it was.
      eng::Scene* s = hooks_.sceneForLevel ? hooks_.sceneForLevel(level) : nullptr;
      if (!s) {
        fail(c.line, "level " + std::to_string(level) + " has no scene",
             {false, "a surgery scene", "none"});
        stop_ = true;
        break;
      }
      // As the level select starts a level: whatever is pushed over the running
      // surgery (a pop-up) goes with it, so that the covered level does not stay
      // under the new one.
      d->popToRootScene();
      d->replaceScene(s);
      frame();
      break;
    }
    case Op::Realtime: pace(); break;
    case Op::Quit: stop_ = true; break;
  }
}

void Runner::dump(const Command& c) {
  std::string text = dumpState(hooks_).dump(2) + "\n";
  if (c.name().empty()) {
    // The flush matters as much as the write: text that fits the buffer is accepted at once, and a
    // full disk shows only when it is flushed.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
      fail(c.line, "dump could not write to standard output", {false, "a written dump", "an error"});
    return;
  }
  // The earlier file, if any, is replaced only by a dump written whole.
  std::error_code ec;
  // Looked up before the write, since afterwards a file of that name may exist either way. The
  // error code form keeps a failed lookup from throwing.
  const bool earlier = std::filesystem::is_regular_file(c.name(), ec);
  eng::FileWriteError failure;
  if (!eng::replaceFile(c.name(), text, failure))
    fail(c.line, "dump could not write " + c.name() + (earlier ? "; the earlier file is kept whole" : ""),
         {false, "a written file", failure.why});
}

void Runner::snapshot(const Command& c) {
  std::string error;
  // A run without an output gives the same message as an Output that does not override snapshot.
  if (!output_) error = "this program draws nothing, so it takes no snapshot";
  else if (output_->snapshot(c.name(), error)) return;
  fail(c.line, "snapshot " + c.name() + " was not written", {false, "a PNG file", error});
}

namespace {

// A check's answer; its texts are made only when asked for, since an until
// checks its condition every frame and shows them only when it times out.
template <class Expected, class Found>
Runner::Eval said(bool explain, bool ok, Expected expected, Found found) {
  if (!explain) return {ok, {}, {}};
  return {ok, expected(), found()};
}

}  // namespace

// With `explain` false the caller may rely on `ok` alone; the texts are then mostly empty. The
// conditions are only read here, so asking twice in one frame changes nothing in the game.
Runner::Eval Runner::evaluate(const Condition& c, bool explain) const {
  using K = Condition::Kind;
  eng::Director* d = eng::Director::getInstance();
  Eval e;
  switch (c.kind) {
    case K::Scene: {
      std::string name = runningSceneName();
      e = said(explain, name == c.text, [&] { return "scene " + c.text; },
               [&] { return "scene " + name; });
      break;
    }
    case K::Stack: {
      size_t depth = d->getSceneStack().size();
      e = said(explain, long(depth) == c.count, [&] { return "stack " + std::to_string(c.count); },
               [&] { return "stack " + std::to_string(depth); });
      break;
    }
    case K::Ended:
      e = said(explain, d->isEnded(), [] { return std::string("the program ended"); },
               [&] { return std::string(d->isEnded() ? "ended" : "still running"); });
      break;
    case K::Setting: {
      const auto& entries = eng::UserDefault::getInstance()->entries();
      auto it = entries.find(c.text);
      // Both sides are compared as numbers, with true as 1 and false as 0, so a stored int 1
      // satisfies "true". A key that is absent reads as 0: it satisfies "false" and "0", and the
      // found text then says "(missing)".
      long want = c.value == "true" ? 1 : 0;
      if (c.value != "true" && c.value != "false") parseLong(c.value, want);
      long have = 0;
      bool missing = it == entries.end(), isInt = false;
      if (!missing) {
        if (const int* i = std::get_if<int>(&it->second)) {
          have = *i;
          isInt = true;
        } else {
          have = std::get<bool>(it->second) ? 1 : 0;
        }
      }
      e = said(explain, have == want, [&] { return c.text + " = " + c.value; }, [&] {
        return c.text + " = " +
               (missing ? std::string("(missing)")
                        : isInt ? std::to_string(have) : std::string(have ? "true" : "false"));
      });
      break;
    }
    case K::Global: {
      // Starts as a failure for a name that is not in the list; a match replaces the verdict and
      // the found text. Values may differ by 1e-4, so a decimal in the script can match a float
      // that is not exactly equal.
      e = {false, c.text + " = " + num(c.x), c.text + " does not exist"};
      if (hooks_.globals)
        for (const auto& [name, value] : hooks_.globals())
          if (name == c.text) {
            e.ok = std::fabs(value - c.x) <= 1e-4;
            e.found = name + " = " + num(value);
          }
      break;
    }
    case K::Node: e = evalNode(c, explain); break;
    case K::Trace: {
      bool ok = trace_.containsSinceMark(c.text);
      e = said(explain, ok, [&] { return "a trace line with \"" + c.text + "\""; },
               [&] { return std::string(ok ? "one" : "none"); });
      break;
    }
    case K::Java:
    case K::JavaArgs: {
      long count = 0;
      std::string lastArgs = "(no call)";
      {
        std::lock_guard lock(javaMutex_);
        if (auto it = javaSeen_.find(c.text); it != javaSeen_.end()) {
          count = it->second.count;
          lastArgs = it->second.lastArgs;
        }
      }
      if (c.kind == K::Java) {
        // A negative count stands for "called at all". Otherwise the number since the last mark
        // must match exactly, and 0 asks that the method was not called.
        bool ok = c.count < 0 ? count > 0 : count == c.count;
        e = said(explain, ok,
                 [&] {
                   return c.count < 0 ? "calls of " + c.text
                                      : std::to_string(c.count) + " calls of " + c.text;
                 },
                 [&] { return std::to_string(count) + " calls"; });
      } else {
        // Looks at the last call only. An earlier call with the wanted arguments does not count
        // once another has followed, and without a call the condition fails whatever it wants.
        e = said(explain, count > 0 && lastArgs == c.value,
                 [&] { return c.text + "(" + c.value + ")"; },
                 [&] { return c.text + "(" + lastArgs + ")"; });
      }
      break;
    }
    case K::Effect: {
      eng::AudioEngine* audio = eng::AudioEngine::getInstance();
      bool playing = false, paused = false;
      // One file may be playing several times at once, so the states of all its live instances are
      // gathered. With one playing and one paused, both "playing" and "paused" hold and "stopped"
      // does not, though the found text says "playing".
      for (unsigned id : audio->liveEffects()) {
        if (audio->getEffectFile(id) != c.text) continue;
        eng::EffectState st = audio->getEffectState(id);
        playing |= st == eng::EffectState::PLAYING;
        paused |= st == eng::EffectState::PAUSED;
      }
      std::string found = playing ? "playing" : paused ? "paused" : "stopped";
      bool ok = c.value == "stopped" ? (!playing && !paused) : found == c.value ||
                (c.value == "paused" && paused);
      e = said(explain, ok, [&] { return c.text + " " + c.value; },
               [&] { return c.text + " " + found; });
      break;
    }
    case K::Music: {
      eng::AudioEngine* audio = eng::AudioEngine::getInstance();
      bool playing = audio->isBackgroundMusicPlaying();
      // A text other than the two keywords is taken as a file name, and that file must be the one
      // playing now.
      bool ok = c.text == "playing"   ? playing
                : c.text == "stopped" ? !playing
                                      : playing && audio->getBackgroundMusicFile() == c.text;
      e = said(explain, ok, [&] { return "music " + c.text; }, [&] {
        return "music " + (playing ? "playing " + audio->getBackgroundMusicFile() : "stopped");
      });
      break;
    }
  }
  // Negation turns over the finished verdict, including one that failed for want of a subject:
  // "not" before a check on a node that matches nothing, or on an unknown global, holds.
  if (c.negate) {
    e.ok = !e.ok;
    if (explain) e.expected = "not " + e.expected;
  }
  return e;
}

Runner::Eval Runner::evalNode(const Condition& c, bool explain) const {
  using NC = Condition::NodeCheck;
  const auto& nodes = finder_.find(eng::Director::getInstance()->getRunningScene(), c.selector);
  const std::string& sel = c.selector.source;
  // These three checks are about the number of matches and must come before the empty test below,
  // which would fail Absent and a count of 0.
  if (c.check == NC::Exists || c.check == NC::Absent || c.check == NC::Count) {
    long count = long(nodes.size());
    bool ok = c.check == NC::Exists ? count > 0 : c.check == NC::Absent ? count == 0 : count == c.count;
    return said(explain, ok,
                [&] {
                  return (c.check == NC::Exists   ? std::string("at least one")
                          : c.check == NC::Absent ? std::string("no")
                                                  : std::to_string(c.count)) +
                         " node " + sel;
                },
                [&] { return std::to_string(count); });
  }
  if (nodes.empty())
    return said(explain, false, [&] { return c.source; }, [&] { return "no node matches " + sel; });
  // When several nodes match, the remaining checks look at the first one only, so a selector
  // should be narrow enough to put the wanted node there.
  eng::Node* n = nodes.front();
  switch (c.check) {
    case NC::Visible:
    case NC::Hidden: {
      bool v = visibleChain(n);
      return said(explain, c.check == NC::Visible ? v : !v,
                  [&] { return sel + (c.check == NC::Visible ? " visible" : " hidden"); },
                  [&] { return sel + (v ? " visible" : " hidden"); });
    }
    case NC::OnScreen:
    case NC::OffScreen: {
      DumpBox b = worldBox(n);
      // The screen is taken in design units, 1024 by 768, whatever the frame size. Any overlap of
      // the boxes is enough, and a hidden node can be on screen, as visibility is a check of its
      // own.
      bool on = eng::Rect(0, 0, 1024, 768).intersectsRect(eng::Rect(b.x, b.y, b.w, b.h));
      return said(explain, c.check == NC::OnScreen ? on : !on,
                  [&] { return sel + (c.check == NC::OnScreen ? " on screen" : " off screen"); },
                  [&] {
                    return sel + (on ? " on screen, " : " off screen, ") + "box (" + num(b.x) +
                           ", " + num(b.y) + ", " + num(b.w) + ", " + num(b.h) + ")";
                  });
    }
    case NC::Position:
    case NC::World: {
      eng::Vec2 p = c.check == NC::Position ? n->getPosition() : n->convertToWorldSpaceAR(eng::Vec2());
      // The tolerance holds for each axis by itself: with 2, an offset of (2, 2) passes although
      // the distance is about 2.8.
      bool ok = std::fabs(p.x - c.x) <= c.tolerance && std::fabs(p.y - c.y) <= c.tolerance;
      return said(explain, ok,
                  [&] { return "(" + num(c.x) + ", " + num(c.y) + ") within " + num(c.tolerance); },
                  [&] { return "(" + num(p.x) + ", " + num(p.y) + ")"; });
    }
    case NC::Opacity:
      return said(explain, n->getOpacity() == c.count,
                  [&] { return "opacity " + std::to_string(c.count); },
                  [&] { return "opacity " + std::to_string(n->getOpacity()); });
    case NC::Scale: {
      // One wanted value is held against both axes, so a node stretched in one direction fails.
      bool ok = std::fabs(n->getScaleX() - c.x) <= c.tolerance &&
                std::fabs(n->getScaleY() - c.x) <= c.tolerance;
      return said(explain, ok, [&] { return "scale " + num(c.x); }, [&] {
        return "scale (" + num(n->getScaleX()) + ", " + num(n->getScaleY()) + ")";
      });
    }
    case NC::Actions: {
      long a = long(n->getNumberOfRunningActions());
      return said(explain, a == c.count, [&] { return std::to_string(c.count) + " running actions"; },
                  [&] { return std::to_string(a); });
    }
    case NC::Text: {
      const std::string& text = n->getDescription();
      return said(explain, text == c.value, [&] { return "\"" + c.value + "\""; },
                  [&] { return "\"" + text + "\""; });
    }
    default: break;
  }
  return {};
}

// Sends random taps, drags, back keys and pauses for a stretch of game time. The moves depend on
// the seed and on what is on screen, so a replay needs the same seed and the same script before
// it. The seed is printed and traced for that purpose.
void Runner::monkey(const Command& c) {
  unsigned seed = c.hasSeed ? c.seed : options_.seed;
  std::fprintf(stderr, "line %d: monkey for %s s of game time, seed %u%s\n", c.line,
               num(c.numbers()[0]).c_str(), seed, c.keys ? "" : ", no keys");
  eng::trace("host", "monkey seed " + std::to_string(seed));
  Rng rng{seed};
  const uint64_t end = frames_ + uint64_t(framesFor(c.numbers()[0]));

  // A point worth touching: usually the centre of something on screen (buttons,
  // thumbs, pop-ups), sometimes anywhere.
  auto pick = [&rng]() -> eng::Vec2 {
    // Seven times in ten a target on screen is picked. When the scene offers none, the choice
    // falls through to a random point.
    if (rng.below(10) < 7) {
      std::vector<eng::Vec2> targets;
      if (eng::Scene* s = eng::Director::getInstance()->getRunningScene()) {
        s->visitInDrawOrder([&](eng::Node* n) {
          DumpBox b = worldBox(n);
          // Leaves out empty boxes, hidden nodes and whatever covers more than nine tenths of the
          // screen (707,789 of 786,432 square units), which would be a background and not
          // something to press.
          if (b.w <= 0 || b.h <= 0 || b.w * b.h > 0.9f * 1024 * 768 || !visibleChain(n)) return;
          float cx = b.x + b.w / 2, cy = b.y + b.h / 2;
          if (cx >= 0 && cx <= 1024 && cy >= 0 && cy <= 768) targets.push_back({cx, cy});
        });
      }
      if (!targets.empty()) return targets[size_t(rng.below(int(targets.size())))];
    }
    return {rng.unit() * 1024.f, rng.unit() * 768.f};
  };

  // The time is checked between moves, so the last pause or tap may run some frames past the end.
  while (frames_ < end && !ended()) {
    // Out of 100 draws about 35 are taps, 30 drags, 3 the back key and 32 pauses of 1 to 60
    // frames.
    int r = rng.below(100);
    // Each move is traced, so that a crash in a soak shows what led to it.
    if (r < 35) {
      eng::Vec2 p = pick();
      eng::trace("host", "monkey tap " + num(p.x) + " " + num(p.y));
      touch(kDown, p, 0);
      frame();
      touch(kUp, p, 0);
      frame();
    } else if (r < 65) {
      eng::Vec2 a = pick(), b = pick();
      // Gives 6 to 54 steps. Near the end the drag is shortened to fit, counting its press and
      // release frames: with 10 frames left, 20 steps become 8. At least one step remains.
      long steps = 6 + rng.below(49);
      if (uint64_t(steps) + frames_ + 2 > end) steps = std::max<long>(1, long(end - frames_) - 2);
      eng::trace("host", "monkey drag " + num(a.x) + " " + num(a.y) + " " + num(b.x) + " " +
                             num(b.y) + " in " + std::to_string(steps) + " frames");
      drag(a, b, steps, 0);
    } else if (r < 68) {
      // With keys turned off the draw is spent and no frame runs; the loop just draws again.
      if (c.keys) {
        eng::trace("host", "monkey key back");
        key(int(eng::KeyCode::KEY_BACK));
      }
    } else {
      frames(1 + rng.below(60));
    }
  }
  if (ended()) eng::trace("host", "monkey stopped: the game ended the program");
}
