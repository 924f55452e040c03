/*
 * Turns the text of a script into a list of commands, refusing the whole script at the first bad
 * line with a message that names that line. Each line passes through two stages: it is split into
 * tokens, with quotes left on, and then a parser made for that line picks the command by its first
 * token and checks every operand. Conditions have their own routine, which `until` and `expect`
 * share and which `until` also uses as a trial to decide whether its last token is a time-out.
 * Numbers go through strict helpers that accept plain decimals only and can say why a token was
 * refused. Operands end up either in a command's inline numbers or in a separate block of texts
 * that is allocated only when a command needs one.
 */
#include "script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "java_side.h"

namespace {

// Unlike std::isdigit, this does not depend on the locale and takes a negative char without
// trouble.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Touches go to the engine as floats in frame pixels (up to 16 a unit), and the
// game works out distances and drags from them: a million units off the canvas
// is far past any touch that means something, and keeps every sum of the game's
// finite.
constexpr long kFarthestTouch = 1000000;
// The most frames one `frames` line runs: a count a double holds exactly.
constexpr long kMostFrames = 1L << 53;

// Plain decimal numbers only: an optional '-', digits, an optional fraction and
// exponent. No blanks, '+', hexadecimal, "inf" or "nan", which strtod would take.
bool plainDecimal(const std::string& s, bool whole) {
  // The sign is skipped but not counted as a digit, so "-" alone is refused further down.
  size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  // With `whole` set, nothing may follow the digits: "2.0" and "1e3" are refused even though their
  // values are whole.
  if (whole) return digits > 0 && i == s.size();
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits are counted on both sides of the point together, so "5." and ".5" pass while "." does
  // not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exponent = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponent;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
    if (exponent == 0) return false;
  }
  return i == s.size();
}

}  // namespace

// On failure `out` keeps its old value. The form is checked first because strtol would skip
// leading blanks and take a '+'.
bool parseLong(const std::string& s, long& out) {
  if (!plainDecimal(s, true)) return false;
  // strtol sets errno on overflow but never clears it, so an old error would make a good number
  // look out of range.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size()) return false;
  out = v;
  return true;
}

namespace {

// `s` without a leading sign, in lower case.
std::string unsignedLower(const std::string& s) {
  size_t i = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  std::string word;
  // The cast matters: std::tolower is undefined for a negative char, which bytes above 0x7f can
  // be.
  for (; i < s.size(); ++i) word += char(std::tolower(static_cast<unsigned char>(s[i])));
  return word;
}

// "inf", "-Infinity", ...: what strtod would take for an endless number.
bool spellsInfinity(const std::string& s) {
  const std::string word = unsignedLower(s);
  return word == "inf" || word == "infinity";
}

// A token written as a number of some kind ("1e-400", "0x10", "+5", "inf",
// "nan"), taken or not: a word is no attempt at one.
bool meantAsNumber(const std::string& s) {
  const std::string word = unsignedLower(s);
  return spellsInfinity(s) || word == "nan" || (!word.empty() && (isDigit(word[0]) || word[0] == '.'));
}

}  // namespace

// Returns nullptr when `s` can be used as a double, otherwise a phrase that callers put after the
// quoted token. "0x10" is not a number, "-inf" is not finite, "1e999" is too large and "1e-400" is
// too near 0.
const char* notANumberBecause(const std::string& s) {
  if (!plainDecimal(s, false)) return spellsInfinity(s) ? "is not a finite number" : "is not a number";
  errno = 0;
  double v = std::strtod(s.c_str(), nullptr);
  // A decimal past what a double holds: beyond its largest value, or so near 0
  // that it would be held inexactly (denormal) or as 0 itself.
  if (errno == ERANGE || !std::isfinite(v))
    return std::isfinite(v) ? "is out of range (too near 0 to be held)" : "is out of range (too large)";
  return nullptr;
}

// Succeeds exactly when notANumberBecause has no objection, so after a failure here that function
// surely gives a reason. `out` is not touched on failure.
bool parseDouble(const std::string& s, double& out) {
  if (notANumberBecause(s)) return false;
  out = std::strtod(s.c_str(), nullptr);
  return true;
}

// The count is rounded up as a started frame counts whole: 0.01 s is 0.6 of a frame and counts as
// 1. Negative times and NaN fail the first comparison.
bool fitsFrameCounter(double seconds) {
  // The frames are counted in a long; 2^63 is the first count it cannot hold.
  return seconds >= 0 && std::ceil(seconds * 60.0) < 0x1p63;
}

// Makes a token fit for a one-line message: control bytes become \x escapes and a backslash is
// doubled, so an escape cannot be confused with text typed that way. The limit of 80 counts bytes
// of the token, not of the result, which can be up to four times as long.
std::string shownToken(const std::string& token) {
  constexpr size_t kShown = 80;
  std::string out = "'";
  for (size_t i = 0; i < token.size() && i < kShown; ++i) {
    unsigned char c = static_cast<unsigned char>(token[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  if (token.size() > kShown) out += "...";
  return out + "'";
}

namespace {

// Splits on blanks outside double quotes; the quotes stay in the token so that
// selectors can tell "text" segments apart.
bool tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
  // A quote may open in the middle of a token, so a"b c"d is one token. An empty pair of quotes is
  // a token too, two characters long, which lets a command receive an empty text.
  std::string cur;
  bool quoted = false, inToken = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // A comment: '#' opening the line or followed by a blank. "#12" is a tag.
    if (!quoted && !inToken && c == '#' &&
        (out.empty() || i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t'))
      break;
    // '\r' counts as a blank so that lines ending in CRLF parse like the others; inside quotes it
    // is kept.
    if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (inToken) out.push_back(cur);
      cur.clear();
      inToken = false;
      continue;
    }
    if (c == '"') quoted = !quoted;
    cur += c;
    inToken = true;
  }
  // A quote must close on its own line, since the parser only ever sees one line at a time.
  if (quoted) {
    error = "unclosed quote";
    return false;
  }
  if (inToken) out.push_back(cur);
  return true;
}

// Takes off one outer pair only. The size check keeps a lone quote character from being treated as
// both ends of a pair.
std::string unquote(const std::string& t) {
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

std::string join(const std::vector<std::string>& toks, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < toks.size(); ++i) {
    if (!s.empty()) s += ' ';
    s += toks[i];
  }
  return s;
}

// Holds the tokens of one line and the first error found in them. Its methods return false on
// failure with `error` filled in, so they can be chained with && and returned directly; token
// indexes count from the command word at 0.
struct Parser {
  std::vector<std::string> t;
  std::string error;

  // The first message wins, so the innermost check, which knows the exact cause, is not
  // overwritten by a caller. It returns false so that a caller can write `return fail(...)`.
  bool fail(const std::string& msg) {
    if (error.empty()) error = msg;
    return false;
  }

  bool number(size_t i, const char* what, double& out) {
    if (i >= t.size()) return fail("missing " + std::string(what));
    if (const char* why = notANumberBecause(t[i]))
      return fail(std::string(what) + " " + shownToken(t[i]) + " " + why);
    return parseDouble(t[i], out);
  }

  // Only the lower bound is checked here; callers with an upper limit test it afterwards. `out` is
  // already written when the minimum is refused, so use it only after a true result.
  bool whole(size_t i, const char* what, long& out, long min) {
    if (i >= t.size()) return fail("missing " + std::string(what));
    if (!parseLong(t[i], out)) return fail(std::string(what) + " " + shownToken(t[i]) + " is not a whole number");
    if (out < min) return fail(std::string(what) + " must be at least " + std::to_string(min));
    return true;
  }

  // A number that is not negative; tolerances are read through it as well as times.
  bool seconds(size_t i, const char* what, double& out) {
    if (!number(i, what, out)) return false;
    if (out < 0) return fail(std::string(what) + " must not be negative");
    return true;
  }

  // Seconds of game time that the host will run as frames.
  bool duration(size_t i, const char* what, double& out) {
    if (!seconds(i, what, out)) return false;
    if (!fitsFrameCounter(out)) return fail(std::string(what) + " " + shownToken(t[i]) + " is too long a time");
    return true;
  }

  // `used` is the number of tokens the command accepts, its own word included, so t[used] is the
  // first one too many.
  bool noMore(size_t used, const std::string& usage) {
    if (t.size() > used) return fail("unexpected " + shownToken(t[used]) + " (usage: " + usage + ")");
    return true;
  }

  // Parses tokens [from, to) as a condition.
  bool condition(size_t from, size_t to, Condition& c) {
    // Starts from a fresh condition, so nothing from an earlier parse into the same object
    // survives.
    c = Condition{};
    c.source = join(t, from, to);
    size_t i = from;
    // Only one "not" is taken; a second would be read as the kind and refused as unknown.
    if (i < to && t[i] == "not") {
      c.negate = true;
      ++i;
    }
    if (i >= to) return fail("missing condition");
    const std::string kind = t[i++];
    // `arg` does no bounds check, so each kind must test `n` before it reads an argument. `n`
    // stops at `to`, which may lie before the last token when a time-out follows.
    size_t n = to - i;  // tokens after the kind
    auto arg = [&](size_t k) -> const std::string& { return t[i + k]; };
    auto usage = [&](const std::string& u) { return fail("usage: " + u); };
    if (kind == "scene") {
      if (n != 1) return usage("scene CLASS");
      c.kind = Condition::Kind::Scene;
      c.text = arg(0);
    } else if (kind == "stack") {
      if (n != 1) return usage("stack N");
      c.kind = Condition::Kind::Stack;
      if (!whole(i, "stack depth", c.count, 0)) return false;
    } else if (kind == "ended") {
      if (n != 0) return usage("ended");
      c.kind = Condition::Kind::Ended;
    } else if (kind == "setting") {
      if (n != 2) return usage("setting KEY VALUE");
      c.kind = Condition::Kind::Setting;
      c.text = unquote(arg(0));
      // The value stays as text and keeps its quotes, so a quoted number is refused by the check
      // below.
      c.value = arg(1);
      long v = 0;
      if (c.value != "true" && c.value != "false" && !parseLong(c.value, v))
        return fail("setting value " + shownToken(c.value) + " is not a whole number, true or false");
    } else if (kind == "global") {
      if (n != 2) return usage("global NAME VALUE");
      c.kind = Condition::Kind::Global;
      c.text = arg(0);
      if (!number(i + 1, "global value", c.x)) return false;
    } else if (kind == "node") {
      if (n < 2) return usage("node SELECTOR CHECK ...");
      c.kind = Condition::Kind::Node;
      // The selector is passed with its quotes on, because they mark its text segments. The
      // message goes straight into `error` without passing through fail().
      if (!parseSelector(arg(0), c.selector, error)) return false;
      const std::string check = arg(1);
      // `rest` counts the tokens after the check word and `a` is the index of the first of them.
      // For `node S position 10 20 0.5`, rest is 3 and the tolerance is at a + 2.
      size_t rest = n - 2, a = i + 2;
      auto exact = [&](size_t want, const std::string& u) {
        return rest == want ? true : usage("node SELECTOR " + u);
      };
      using NC = Condition::NodeCheck;
      if (check == "visible" || check == "hidden" || check == "exists" || check == "absent" ||
          check == "onscreen" || check == "offscreen") {
        if (!exact(0, check)) return false;
        c.check = check == "visible"  ? NC::Visible
                  : check == "hidden" ? NC::Hidden
                  : check == "exists" ? NC::Exists
                  : check == "absent" ? NC::Absent
                  : check == "onscreen" ? NC::OnScreen
                                        : NC::OffScreen;
      } else if (check == "position" || check == "world") {
        if (rest != 2 && rest != 3) return usage("node SELECTOR " + check + " X Y [TOL]");
        c.check = check == "position" ? NC::Position : NC::World;
        if (!number(a, "x", c.x) || !number(a + 1, "y", c.y)) return false;
        // The default is set first and replaced only when a third operand is given; reading that
        // operand as seconds is what refuses a negative one.
        c.tolerance = 0.01;
        if (rest == 3 && !seconds(a + 2, "tolerance", c.tolerance)) return false;
      } else if (check == "opacity" || check == "count" || check == "actions") {
        if (!exact(1, check + " N")) return false;
        c.check = check == "opacity" ? NC::Opacity : check == "count" ? NC::Count : NC::Actions;
        if (!whole(a, check.c_str(), c.count, 0)) return false;
        if (c.check == NC::Opacity && c.count > 255) return fail("opacity is 0..255");
      } else if (check == "scale") {
        if (!exact(1, "scale S")) return false;
        c.check = NC::Scale;
        if (!number(a, "scale", c.x)) return false;
        // A scale has a fixed tolerance; the script cannot give another.
        c.tolerance = 0.001;
      } else if (check == "text") {
        if (!exact(1, "text TEXT")) return false;
        c.check = NC::Text;
        c.value = unquote(t[a]);
      } else {
        return fail("unknown node check " + shownToken(check) +
                    " (visible, hidden, exists, absent, onscreen, offscreen, count, position, "
                    "world, opacity, scale, actions, text)");
      }
    } else if (kind == "trace") {
      if (n != 1) return usage("trace TEXT (quote text with blanks)");
      c.kind = Condition::Kind::Trace;
      c.text = unquote(arg(0));
      if (c.text.empty()) return fail("trace text is empty");
    } else if (kind == "java") {
      if (n != 1 && n != 2) return usage("java METHOD [COUNT]");
      c.kind = Condition::Kind::Java;
      c.text = arg(0);
      // Without COUNT the field keeps the value that the fresh Condition gave it.
      if (n == 2 && !whole(i + 1, "call count", c.count, 0)) return false;
    } else if (kind == "java-args") {
      if (n != 2) return usage("java-args METHOD A,B,...");
      c.kind = Condition::Kind::JavaArgs;
      c.text = arg(0);
      // The whole argument list must be one token, so a list containing blanks has to be quoted.
      c.value = unquote(arg(1));
    } else if (kind == "effect") {
      if (n != 2) return usage("effect FILE playing|paused|stopped");
      c.kind = Condition::Kind::Effect;
      c.text = unquote(arg(0));
      c.value = arg(1);
      if (c.value != "playing" && c.value != "paused" && c.value != "stopped")
        return fail("effect state is playing, paused or stopped, not " + shownToken(c.value));
    } else if (kind == "music") {
      if (n != 1) return usage("music playing|stopped|FILE");
      c.kind = Condition::Kind::Music;
      c.text = unquote(arg(0));
    } else {
      return fail("unknown condition " + shownToken(kind) +
                  " (scene, stack, ended, setting, global, node, trace, java, java-args, "
                  "effect, music)");
    }
    return true;
  }

  // A touch point in design units, within kFarthestTouch of the canvas's origin.
  bool coordinate(size_t i, const char* what, double& out) {
    if (!number(i, what, out)) return false;
    if (std::fabs(out) > double(kFarthestTouch))
      return fail(std::string(what) + " " + shownToken(t[i]) + " is out of range (at most " +
                  std::to_string(kFarthestTouch) + " units either way)");
    return true;
  }

  // Appends x and then y, and appends neither unless both are good. The order of calls fixes the
  // layout of the numbers: a drag ends up with x1, y1, x2, y2, seconds.
  bool point(size_t i, Command& c) {
    double x = 0, y = 0;
    if (!coordinate(i, "x", x) || !coordinate(i + 1, "y", y)) return false;
    c.addNumber(x);
    c.addNumber(y);
    return true;
  }

  // Needs at least one token, since it reads t[0] unchecked; parseScript skips lines without any.
  // Most branches set the op, read their operands and finish with noMore, so that a surplus token
  // is an error instead of being ignored.
  bool command(Command& c) {
    using Op = Command::Op;
    const std::string& w = t[0];
    if (w == "wait") {
      c.op = Op::Wait;
      double s = 0;
      if (!duration(1, "seconds", s)) return false;
      c.addNumber(s);
      return noMore(2, "wait SECONDS");
    }
    if (w == "frames") {
      c.op = Op::Frames;
      long f = 0;
      if (!whole(1, "frame count", f, 0)) return false;
      // Kept as a double, which holds every whole number up to 2^53 exactly.
      if (f > kMostFrames)
        return fail("frame count " + shownToken(t[1]) + " is more than " + std::to_string(kMostFrames));
      c.addNumber(double(f));
      return noMore(2, "frames N");
    }
    if (w == "tap") {
      c.op = Op::Tap;
      return point(1, c) && noMore(3, "tap X Y");
    }
    if (w == "down" || w == "move" || w == "up") {
      c.op = w == "down" ? Op::Down : w == "move" ? Op::Move : Op::Up;
      if (!point(1, c)) return false;
      if (t.size() > 3) {
        long id = 0;
        if (!whole(3, "touch id", id, 0)) return false;
        // The limit also keeps the id within int16_t, to which it is narrowed on the next line.
        if (id > 1000) return fail("touch id must be at most 1000");
        c.touchId = int16_t(id);
      }
      return noMore(4, w + " X Y [ID]");
    }
    if (w == "drag") {
      c.op = Op::Drag;
      if (!point(1, c) || !point(3, c)) return false;
      // The duration is added even when it is left out, so a drag always carries five numbers.
      double s = 0.5;
      if (t.size() > 5) {
        if (!duration(5, "seconds", s)) return false;
      }
      c.addNumber(s);
      return noMore(6, "drag X1 Y1 X2 Y2 [SECONDS]");
    }
    if (w == "key") {
      c.op = Op::Key;
      if (t.size() < 2) return fail("usage: key KEY");
      const std::string& k = t[1];
      using K = eng::KeyCode;
      if (k == "back" || k == "escape") c.setKey(K::KEY_BACK);
      else if (k == "menu") c.setKey(K::KEY_MENU);
      else if (k == "volume-up") c.setKey(K::KEY_VOLUME_UP);
      else if (k == "volume-down") c.setKey(K::KEY_VOLUME_DOWN);
      else if (k == "space") c.setKey(K::KEY_SPACE);
      else if (k == "enter") c.setKey(K::KEY_ENTER);
      else if (k == "a") c.setKey(K::KEY_A);
      else
        return fail("unknown key " + shownToken(k) + " (back, escape, menu, volume-up, volume-down, space, enter, a)");
      return noMore(2, "key KEY");
    }
    if (w == "background" || w == "foreground" || w == "mark" || w == "realtime" || w == "quit") {
      c.op = w == "background" ? Op::Background
             : w == "foreground" ? Op::Foreground
             : w == "mark" ? Op::Mark
             : w == "realtime" ? Op::Realtime
                           : Op::Quit;
      return noMore(1, w);
    }
    if (w == "java") {
      // Both forms take exactly three tokens, so this one test replaces noMore. A value with
      // blanks must be quoted.
      if (t.size() != 3) return fail("usage: java ANSWER VALUE or java remove METHOD");
      // Tested before the answers, so "remove" in this place is never looked up as the name of an
      // answer.
      if (t[1] == "remove") {
        c.op = Op::JavaRemove;
        c.texts().name = t[2];
        if (!JavaSide::knowsMethod(c.name()))
          return fail("the Java side has no method " + shownToken(c.name()));
        return true;
      }
      c.op = Op::Java;
      c.texts().name = t[1];
      c.texts().value = unquote(t[2]);
      std::string why;
      if (!JavaSide::checkAnswer(c.name(), c.value(), why)) return fail(why);
      return true;
    }
    if (w == "java-callback") {
      c.op = Op::JavaCallback;
      if (t.size() != 2 || (t[1] != "loaded" && t[1] != "failed" && t[1] != "earned"))
        return fail("usage: java-callback loaded|failed|earned");
      c.texts().name = t[1];
      return true;
    }
    if (w == "until" || w == "expect") {
      c.op = w == "until" ? Op::Until : Op::Expect;
      size_t end = t.size();
      // At least two tokens must follow `until`, or there would be no condition left once the last
      // is taken as a time-out.
      if (c.op == Op::Until && end > 2) {
        // A trailing number is the time-out when what precedes it is a whole
        // condition; otherwise it belongs to the condition. A trailing token
        // that no condition takes after a whole one was meant as the time-out.
        Parser probe{t, {}};
        Condition tmp;
        // In `until scene Menu 5`, "scene Menu" is whole, so 5 is the time-out. In `until node S
        // count 3`, "node S count" is not, so 3 stays in the condition. Where the last operand is
        // optional the time-out wins: `until java M 3` waits for "java M" with a time-out of 3,
        // and a count needs both, as in `until java M 3 10`. The probe has its own error, so a
        // failed try leaves no message in this parser.
        if (probe.condition(1, end - 1, tmp)) {
          double timeout = 0;
          if (parseDouble(t[end - 1], timeout)) {
            if (timeout <= 0) return fail("time-out must be positive");
            if (!fitsFrameCounter(timeout))
              return fail("time-out " + shownToken(t[end - 1]) + " is too long a time");
            c.texts().timeout = timeout;
            // Shortens the range so that the final parse does not see the time-out.
            --end;
          } else if (Parser full{t, {}}; meantAsNumber(t[end - 1]) && !full.condition(1, end, tmp)) {
            // Reached by `until ended 1e999`, for example: the token looks like a number and
            // "ended 1e999" is no condition, so the message speaks of the time-out and not of the
            // condition's usage. The reason cannot be null here, because parseDouble has just
            // refused the same token.
            return fail("time-out " + shownToken(t[end - 1]) + " " + notANumberBecause(t[end - 1]));
          }
        }
      }
      // The probes filled only a temporary; this parse fills the command. `expect` comes here
      // directly with all its tokens, so a trailing number is never a time-out for it.
      return condition(1, end, c.texts().condition);
    }
    if (w == "dump") {
      c.op = Op::Dump;
      if (t.size() > 1) c.texts().name = unquote(t[1]);
      return noMore(2, "dump [FILE]");
    }
    if (w == "snapshot") {
      c.op = Op::Snapshot;
      if (t.size() < 2) return fail("usage: snapshot FILE.png");
      c.texts().name = unquote(t[1]);
      const std::string& file = c.name();
      // Five characters leave at least one before ".png", and the size test must come first to
      // keep size() - 4 from wrapping round. The match is case-sensitive, so "a.PNG" is refused.
      if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0)
        return fail("a snapshot is a PNG file: snapshot FILE.png, not '" + file + "'");
      return noMore(2, "snapshot FILE.png");
    }
    if (w == "monkey") {
      c.op = Op::Monkey;
      double s = 0;
      if (!duration(1, "seconds", s)) return false;
      c.addNumber(s);
      // `i` moves past each optional part that is present, so it is also the count noMore needs.
      // `monkey 10 nokeys` and `monkey 10 7 nokeys` pass; in `monkey 10 nokeys 7` the 7 is
      // refused, as the seed must come first.
      size_t i = 2;
      if (i < t.size() && t[i] != "nokeys") {
        long seed = 0;
        if (!parseLong(t[i], seed) || seed < 0 || seed > 0xFFFFFFFFL)
          return fail("seed " + shownToken(t[i]) + " is not a number from 0 to 4294967295");
        // Recorded separately because 0 is a valid seed and could not stand for "none given".
        c.hasSeed = true;
        c.seed = unsigned(seed);
        ++i;
      }
      if (i < t.size() && t[i] == "nokeys") {
        c.keys = false;
        ++i;
      }
      return noMore(i, "monkey SECONDS [SEED] [nokeys]");
    }
    if (w == "level") {
      c.op = Op::Level;
      long n = 0;
      if (!whole(1, "level", n, 1)) return false;
      if (n > 18) return fail("level must be 1..18");
      c.addNumber(double(n));
      return noMore(2, "level N");
    }
    return fail("unknown command " + shownToken(w));
  }
};

}  // namespace

// Millions of them may be held at once (a 16 MiB script of short lines).
static_assert(sizeof(Command) <= 64, "a command is kept to 64 bytes");

// Reading never allocates: commands without texts all share one empty, constant block, so a caller
// sees default values instead of having to test for null.
const Command::Texts& Command::texts() const {
  static const Texts none;
  return texts_ ? *texts_ : none;
}

// The writing side allocates the block on first use. Call it only to store something, as even an
// unused call costs the command an allocation.
Command::Texts& Command::texts() {
  if (!texts_) texts_ = std::make_unique<Texts>();
  return *texts_;
}

// Written out because the texts are held by a unique_ptr, which cannot be copied. The block is
// cloned, so the two commands share nothing afterwards. A field added to Command must be added
// here as well, or assignment will silently drop it.
Command& Command::operator=(const Command& other) {
  if (this == &other) return *this;
  line = other.line;
  seed = other.seed;
  touchId = other.touchId;
  op = other.op;
  hasSeed = other.hasSeed;
  keys = other.keys;
  numbers_ = other.numbers_;
  numberCount_ = other.numberCount_;
  key_ = other.key_;
  texts_ = other.texts_ ? std::make_unique<Texts>(*other.texts_) : nullptr;
  return *this;
}

// Returns an empty string on success, otherwise "line N: " and the reason. After an error `out`
// still holds the commands of the lines before it, so check the result before using them. An empty
// text gives an empty script.
std::string parseScript(const std::string& text, Script& out) {
  out.commands.clear();
  // One command a line at most: reserved once, so that a long script does not
  // hold the spare room of a growing vector.
  out.commands.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
  int lineNo = 0;
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    // The last line may lack its newline. `at` then becomes size() + 1, which is why the loop
    // tests with < and not for equality.
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(at, eol - at);
    at = eol + 1;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    ++lineNo;
    // A new parser for each line: fail() keeps the first message and tokenize appends to its
    // vector, so reusing one would carry both over.
    Parser p;
    if (!tokenize(line, p.t, p.error)) return "line " + std::to_string(lineNo) + ": " + p.error;
    if (p.t.empty()) continue;
    Command c;
    c.line = lineNo;
    if (!p.command(c)) return "line " + std::to_string(lineNo) + ": " + p.error;
    out.commands.push_back(std::move(c));
  }
  return {};
}
