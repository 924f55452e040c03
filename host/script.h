// The host's script language. One command a line; a '#' opening a line or
// followed by a blank starts a comment ("#12" is a tag selector); tokens
// are separated by blanks, and "double quotes" keep blanks inside one token.
// Coordinates are design units (1024 x 768, origin bottom left; at most a million
// either way); the host turns them into the device's frame pixels (origin top
// left) before the engine sees them, as a device does. Times are seconds of game
// time (60 frames a second); a frame count is at most 2^53.
// The whole script is read and checked before the first frame runs; a bad line
// stops the program with "line N: message" and exit status 2.
//
// Commands
//   wait SECONDS                 run frames for that much game time
//   frames N                     run N frames
//   tap X Y                      touch down, one frame, touch up, one frame
//   down X Y [ID] / move X Y [ID] / up X Y [ID]
//                                one touch phase of finger ID (default 0), then one frame
//   drag X1 Y1 X2 Y2 [SECONDS]   down at the first point, a move every frame along the
//                                line, up at the second point (default 0.5 s)
//   key KEY                      press, one frame, release, one frame; KEY is back
//                                (escape), menu, volume-up, volume-down, space, enter or a
//   background / foreground      the application's background / foreground callbacks
//   java ANSWER VALUE            change an answer of the Java stand-in:
//                                  interstitial TEXT, interstitial-delay SECONDS,
//                                  icon TEXT, overlay TEXT, banner-height TEXT,
//                                  show-level TEXT ("echo" answers the level number),
//                                  reward earned|loaded|failed|none, reward-delay SECONDS
//   java remove METHOD           the Java side stops answering METHOD (its lookup fails)
//   java-callback loaded|failed|earned
//                                make one SDK report now from another thread; the game's
//                                listener sees it at the next frame
//   until COND [TIMEOUT]         run frames until COND holds (default 30 s); a time-out
//                                prints what was awaited and what was found, and stops the
//                                script with exit status 1. A trailing number is always
//                                the time-out: give both to pass a condition's own
//                                optional number (until java RewardVideoAD 2 30).
//   expect COND                  check COND now; a failure prints what was expected and
//                                what was found, the script goes on, the exit status is 1
//   mark                         `trace` and `java` conditions count from here on
//   dump [FILE]                  JSON snapshot (scene stack, settings, globals)
//   snapshot FILE.png            picture of the current frame at the frame size, drawn
//                                off screen (no display needed)
//   monkey SECONDS [SEED] [nokeys]
//                                seeded random taps, drags and back-key presses over
//                                the running scenes (default seed: --seed); nokeys sends
//                                no key, since a key on the main menu ends the program
//   level N                      start level N as the level select does, without the
//                                case conversation: the scenes pushed over the running one
//                                go, and it is replaced by the surgery
//   realtime                     from here on pace frames to the clock (60 a second); a
//                                window run's script runs at full speed until then
//   quit                         end the run here
// Once the game has ended the program (the director ended), the remaining lines
// are skipped except `expect`, `dump` and `snapshot`.
//
// Conditions (any may start with `not`)
//   scene CLASS                  the running scene's layer class (Brain_Surgery, main_screen)
//   stack N                      scene stack depth
//   ended                        the game has ended the program
//   setting KEY VALUE            settings store (VALUE a number, true or false; missing is 0)
//   global NAME VALUE            one of the game's shared globals (pointers read 1 or 0)
//   node SEL visible|hidden      the first match, it and every ancestor visible (or not)
//   node SEL exists|absent       at least one match (or none)
//   node SEL onscreen|offscreen  the first match's world box meets the 1024 x 768 canvas
//   node SEL count N             number of matches
//   node SEL position X Y [TOL]  position in its parent (default tolerance 0.01)
//   node SEL world X Y [TOL]     its anchor point in design units
//   node SEL opacity N | scale S | actions N | text TEXT
//                                opacity 0..255, uniform scale, running actions, image
//                                file or label text
//   trace TEXT                   a trace line containing TEXT appeared since the start
//                                (or the last `mark`); quote text with blanks
//   java METHOD [COUNT]          Java calls of METHOD since the start or `mark`: at
//                                least one, or exactly COUNT
//   java-args METHOD A,B,...     the last call of METHOD had these arguments
//   effect FILE playing|paused|stopped
//   music playing|stopped | music FILE
// SEL is a node selector (selector.h), for example coin_panal/"next.png".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "eng/event.h"
#include "selector.h"

struct Condition {
  enum class Kind { Scene, Stack, Ended, Setting, Global, Node, Trace, Java, JavaArgs, Effect, Music };
  enum class NodeCheck {
    Visible, Hidden, Exists, Absent, OnScreen, OffScreen, Count, Position, World, Opacity, Scale,
    Actions, Text
  };
  Kind kind = Kind::Scene;
  bool negate = false;
  // Class, key, global name, trace text, method, effect or music file.
  std::string text;
  // Expected text (settings value as written, node text, java arguments, effect state).
  std::string value;
  Selector selector;
  NodeCheck check = NodeCheck::Exists;
  double x = 0, y = 0, tolerance = 0;
  // Expected count or number; -1 when the condition has none.
  long count = -1;
  // As written, for messages.
  std::string source;
};

// One command, kept small: a script may hold millions of lines. What few
// commands carry (texts, a condition) lives apart, allocated for those only.
struct Command {
  enum class Op : uint8_t {
    Wait, Frames, Tap, Down, Move, Up, Drag, Key, Background, Foreground, Java, JavaRemove,
    JavaCallback, Until, Expect, Mark, Dump, Snapshot, Monkey, Level, Realtime, Quit
  };
  // What only some commands carry.
  struct Texts {
    // Java answer name / method / report; dump or snapshot file.
    std::string name;
    std::string value;
    Condition condition;
    // Seconds an until waits.
    double timeout = 30;
  };

  Command() = default;
  Command(const Command& other) { *this = other; }
  Command& operator=(const Command& other);
  Command(Command&&) noexcept = default;
  Command& operator=(Command&&) noexcept = default;

  // Coordinates, seconds, counts, in the order written.
  std::span<const double> numbers() const { return {numbers_.data(), numberCount_}; }
  void addNumber(double v) { numbers_[numberCount_++] = v; }
  eng::KeyCode key() const { return eng::KeyCode(key_); }
  void setKey(eng::KeyCode k) { key_ = uint8_t(k); }
  const std::string& name() const { return texts().name; }
  const std::string& value() const { return texts().value; }
  const Condition& condition() const { return texts().condition; }
  double timeout() const { return texts().timeout; }
  const Texts& texts() const;
  Texts& texts();

  int line = 0;
  unsigned seed = 0;
  int16_t touchId = 0;
  Op op = Op::Quit;
  bool hasSeed = false;
  bool keys = true;

 private:
  uint8_t numberCount_ = 0;
  uint8_t key_ = 0;
  // At most five: drag X1 Y1 X2 Y2 SECONDS.
  std::array<double, 5> numbers_{};
  std::unique_ptr<Texts> texts_;
};

struct Script {
  std::vector<Command> commands;
};

// Empty on success; else "line N: message" for the first bad line.
std::string parseScript(const std::string& text, Script& out);

// Whole-token parsing of plain decimal numbers ("12", "-0.5", "2e3"; no blanks,
// signs other than '-', hexadecimal, infinities or NaN).
bool parseLong(const std::string& s, long& out);
bool parseDouble(const std::string& s, double& out);
// Why parseDouble refuses `s`, to follow the token in a message ("is not a
// number", "is not a finite number", "is out of range (...)"); null when it takes it.
const char* notANumberBecause(const std::string& s);
// True when that many seconds of game time can be counted in frames.
bool fitsFrameCounter(double seconds);
// A token as messages show it: in single quotes, at most 80 characters,
// control characters escaped (\x1b).
std::string shownToken(const std::string& token);
