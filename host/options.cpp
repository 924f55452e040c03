/*
 * Turns the command line into an Options, checking each value as it is read, and builds the help
 * text and the default store folder. parseOptions walks the arguments once and stops at the first
 * mistake or at a help request; a small lambda fetches the value that follows an option. Fields
 * whose option is absent keep the defaults of the struct, except the asset folder, which is set
 * here first.
 */
#include "options.h"

#include <cstdlib>
#include <filesystem>

#include "script.h"

#ifndef SURGERY_ASSET_DIR
// The build may define this as another folder. It must be a string literal, since the usage text
// joins it to its neighbours by literal concatenation.
#define SURGERY_ASSET_DIR "assets"
#endif

namespace {

// Splits at the first "x": "1920x1080" gives "1920" and "1080". `w` and `h` are written only when
// both halves pass, so a refused text leaves the default size alone.
bool parseFrame(const std::string& text, int& w, int& h) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  long pw = 0, ph = 0;
  if (!parseLong(text.substr(0, x), pw) || !parseLong(text.substr(x + 1), ph)) return false;
  // The range is checked while the numbers are still long, so the casts to int below cannot lose
  // anything.
  if (pw <= 0 || ph <= 0 || pw > 16384 || ph > 16384) return false;
  w = int(pw);
  h = int(ph);
  return true;
}

}  // namespace

// The store folder shown is worked out from the environment at the moment of the call, so the help
// names the folder that this user would really get.
std::string usageText() {
  return "usage: surgery [options]\n"
         "Runs the game driven by a script (the default one when none is given), headless\n"
         "unless --window or --sound asks for pictures or sound.\n"
         "\n"
         "  --frame WxH      the device's frame size in pixels (default 1024x768)\n"
         "  --data DIR       folder of the settings store (default " +
         defaultDataDir() +
         ")\n"
         "  --fresh          empty the settings store before starting\n"
         "  --store volatile write the settings store without syncing it to the disk (for\n"
         "                   runs whose store is thrown away; default: durable)\n"
         "  --seed N         seed of the pseudo-random numbers (default 1)\n"
         "  --script FILE    run FILE ('-' for standard input) instead of the default script\n"
         "  --trace FILE     write the trace to FILE (default standard output)\n"
         "  --quiet          no trace\n"
         "  --realtime       pace frames to the wall clock (60 per second)\n"
         "  --level N        start at level N's surgery (1 to 18): the same as a script\n"
         "                   whose first line is 'level N' (with no --script, that line alone)\n"
         "  --assets DIR     the asset folder (default " SURGERY_ASSET_DIR ")\n"
         "  --window         show the game in a window and play it with the mouse, with\n"
         "                   sound; a script runs at full speed (until its 'realtime' line),\n"
         "                   the play after it at 60 frames a second\n"
         "  --sound          play the effects and music found in the asset folder (paced\n"
         "                   to the wall clock)\n"
         "  --help           this text\n"
         "\n"
         "In the window: mouse button 1 is the finger; the wheel over the level select's\n"
         "list scrolls it as a drag would; Escape, Backspace or the Back key is the\n"
         "device's back key; minimising or hiding the window sends the game to the\n"
         "background (paused) and restoring it brings it back; the window can be resized\n"
         "(the canvas stretches to fill it); closing or destroying it leaves the game.\n"
         "\n"
         "Exit status: 0 when the script ran and every expectation held, 1 when an\n"
         "expectation failed, an 'until' timed out, or the settings store, a dump or the\n"
         "trace could not be written, 2 for a bad command line or script.\n";
}

std::string defaultDataDir() {
  namespace fs = std::filesystem;
  // A variable that is set but empty counts as unset. With XDG_DATA_HOME=/tmp/d the result is
  // /tmp/d/surgery; without it, HOME=/home/u gives /home/u/.local/share/surgery.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (fs::path(xdg) / "surgery").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "surgery").string();
  // With neither variable the folder is relative, so it depends on the directory the program is
  // started from.
  return "surgery-data";
}

// When an option is repeated the later value wins. After an Error, `out` may already hold the
// options read before the mistake, so it should not be used.
OptionsResult parseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
  out.assetDir = SURGERY_ASSET_DIR;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop does not read it again as an option. `a` is a
    // reference to the option's own element and still names it in the messages after the move.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      into = args[++i];
      if (into.empty()) {
        // An empty text would quietly mean the default.
        error = a + " needs a value, not an empty text";
        return false;
      }
      // "--data --script x.txt" forgot the folder; taking "--script" for it would
      // run the wrong script with a store in a folder named so.
      if (into.rfind("--", 0) == 0 || into == "-h") {
        error = a + " needs a value, not the option " + shownToken(into) +
                " (a file whose name starts so is written ./" + into + ")";
        return false;
      }
      return true;
    };
    std::string v;
    // Returns at once: arguments after a help request are not checked, while a mistake before it
    // has already been reported.
    if (a == "--help" || a == "-h") return OptionsResult::Help;
    if (a == "--fresh") {
      out.fresh = true;
    } else if (a == "--quiet") {
      out.quiet = true;
    } else if (a == "--realtime") {
      out.realtime = true;
    } else if (a == "--window") {
      // A window implies sound but leaves `realtime` alone, because its script may run at full
      // speed and only the play after it is paced. Asking for sound by itself sets `realtime`, and
      // giving both options paces the script as well.
      out.window = true;
      out.sound = true;
    } else if (a == "--sound") {
      out.sound = true;
      out.realtime = true;
    } else if (a == "--frame") {
      if (!value(v)) return OptionsResult::Error;
      if (!parseFrame(v, out.frameWidth, out.frameHeight)) {
        error = "--frame wants WIDTHxHEIGHT in pixels, like 1920x1080, not " + shownToken(v);
        return OptionsResult::Error;
      }
    } else if (a == "--level") {
      if (!value(v)) return OptionsResult::Error;
      long n = 0;
      if (!parseLong(v, n) || n < 1 || n > 18) {
        error = "--level wants a level from 1 to 18, not " + shownToken(v);
        return OptionsResult::Error;
      }
      out.level = int(n);
    } else if (a == "--data") {
      if (!value(out.dataDir)) return OptionsResult::Error;
    } else if (a == "--seed") {
      if (!value(v)) return OptionsResult::Error;
      long s = 0;
      // The upper bound is the largest 32-bit unsigned value, 4294967295, so the cast below keeps
      // the seed exactly. Zero is a valid seed.
      if (!parseLong(v, s) || s < 0 || s > 0xFFFFFFFFL) {
        error = "--seed wants a number from 0 to 4294967295, not " + shownToken(v);
        return OptionsResult::Error;
      }
      out.seed = unsigned(s);
    } else if (a == "--script") {
      if (!value(out.scriptPath)) return OptionsResult::Error;
    } else if (a == "--trace") {
      if (!value(out.tracePath)) return OptionsResult::Error;
    } else if (a == "--assets") {
      if (!value(out.assetDir)) return OptionsResult::Error;
    } else if (a == "--store") {
      if (!value(v)) return OptionsResult::Error;
      if (v != "durable" && v != "volatile") {
        error = "--store wants durable or volatile, not " + shownToken(v);
        return OptionsResult::Error;
      }
      out.volatileStore = v == "volatile";
    } else {
      error = "unknown option " + shownToken(a);
      return OptionsResult::Error;
    }
  }
  return OptionsResult::Run;
}
