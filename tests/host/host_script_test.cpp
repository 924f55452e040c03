// The script reader: what each command line becomes, and the message a bad line
// gets, before anything runs.
#include <gtest/gtest.h>
#include <malloc.h>

#include "host_fake_app.h"
#include "script.h"

namespace {

// Parses text expected to hold exactly one command. Both checks are non-fatal, so when nothing was
// parsed a default Command goes back rather than an index into an empty list. The command is a
// copy that callers read after the local Script is gone, so its operands must not depend on that
// Script.
Command parseOne(const std::string& line) {
  Script s;
  std::string err = parseScript(line, s);
  EXPECT_EQ(err, "") << line;
  EXPECT_EQ(s.commands.size(), 1u) << line;
  return s.commands.empty() ? Command{} : s.commands[0];
}

TEST(HostScript, GoodLinesBecomeTheirCommands) {
  using Op = Command::Op;
  struct Case {
    const char* line;
    Op op;
    // What numbers() must hold, defaults included and other operands left out: "drag 10 20 30 40"
    // gains a fifth value, 0.5 seconds, while the 3 of "down 1 2 3" and the seed 42 of "monkey 600
    // 42" do not appear.
    std::vector<double> numbers;
  };
  const Case cases[] = {
      {"wait 1.5", Op::Wait, {1.5}},
      {"frames 10", Op::Frames, {10}},
      {"tap 331 256", Op::Tap, {331, 256}},
      {"  tap -5 800.25   # off the canvas is allowed", Op::Tap, {-5, 800.25}},
      {"down 1 2 3", Op::Down, {1, 2}},
      {"move 1 2", Op::Move, {1, 2}},
      {"up 1 2 0", Op::Up, {1, 2}},
      {"drag 10 20 30 40", Op::Drag, {10, 20, 30, 40, 0.5}},
      {"drag 10 20 30 40 2", Op::Drag, {10, 20, 30, 40, 2}},
      {"key back", Op::Key, {}},
      {"background", Op::Background, {}},
      {"foreground", Op::Foreground, {}},
      {"java interstitial NO", Op::Java, {}},
      {"java remove bannerHeight", Op::JavaRemove, {}},
      {"java-callback earned", Op::JavaCallback, {}},
      {"until scene main_screen", Op::Until, {}},
      {"expect setting TotalGameCoin 1500", Op::Expect, {}},
      {"mark", Op::Mark, {}},
      {"dump", Op::Dump, {}},
      {"snapshot menu.png", Op::Snapshot, {}},
      {"monkey 600 42", Op::Monkey, {600}},
      {"level 18", Op::Level, {18}},
      {"realtime", Op::Realtime, {}},
      {"quit", Op::Quit, {}},
  };
  for (const Case& c : cases) {
    Command cmd = parseOne(c.line);
    EXPECT_EQ(cmd.op, c.op) << c.line;
    // Copied into a vector so that length and values are compared together: a lost default or a
    // stray touch id fails here.
    EXPECT_EQ(std::vector<double>(cmd.numbers().begin(), cmd.numbers().end()), c.numbers) << c.line;
  }
}

// Bytes the C library's heap holds, small blocks and mapped ones.
size_t heapInUse() {
  struct mallinfo2 m = ::mallinfo2();
  // Both figures are needed: glibc serves large requests by mapping memory, which uordblks leaves
  // out, so a long command list could go uncounted without hblkhd.
  return m.uordblks + m.hblkhd;
}

// A script may be 16 MiB of short lines: every command the reader keeps must
// stay a few words, or reading such a script alone takes gigabytes.
TEST(HostScript, AParsedCommandIsSmall) {
  {
    // The heap figure is the C library's: a sanitizer's allocator reports none.
    const size_t before = heapInUse();
    // If holding this 1 MiB block does not raise the figure by at least its size, the figure is
    // useless and the test is skipped. The block's scope frees the probe before anything is
    // measured.
    std::vector<char> probe(1 << 20, 1);
    if (heapInUse() < before + probe.size()) GTEST_SKIP() << "no heap figure here";
  }
  // Enough lines that fixed costs vanish in the average; at 80 bytes each the limit comes to
  // 8,000,000 bytes for the whole script.
  constexpr size_t kLines = 100000;
  for (const char* line : {"wait 0", "frames 1", "tap 331 256", "drag 10 20 30 40 2", "key back", "mark"}) {
    SCOPED_TRACE(line);
    std::string text;
    for (size_t i = 0; i < kLines; ++i) (text += line) += '\n';
    Script script;
    // Read once the text is built, so its buffer counts in both readings and cancels out. What
    // remains is what the script keeps, spare capacity included.
    const size_t before = heapInUse();
    ASSERT_EQ(parseScript(text, script), "");
    const size_t held = heapInUse() - before;
    // Fatal, because the division below gives bytes per command only if every line became one.
    ASSERT_EQ(script.commands.size(), kLines);
    EXPECT_LE(held / kLines, 80u) << "bytes a command";
  }
}

TEST(HostScript, OptionalArgumentsAndQuoting) {
  // The touch id has a field of its own, apart from the coordinates in numbers().
  EXPECT_EQ(parseOne("down 1 2 3").touchId, 3);
  EXPECT_EQ(parseOne("key escape").key(), eng::KeyCode::KEY_BACK);
  EXPECT_EQ(parseOne("key volume-up").key(), eng::KeyCode::KEY_VOLUME_UP);
  // Quotes keep the leading blank, which would otherwise just separate words.
  EXPECT_EQ(parseOne("java banner-height \" 120\"").value(), " 120");
  EXPECT_EQ(parseOne("dump \"out dir/a.json\"").name(), "out dir/a.json");

  // Seed and nokeys can each be left out. Without a seed hasSeed is false, so seed should be read
  // only after checking it; nokeys straight after the seconds is taken as the flag, not as a bad
  // seed.
  Command m = parseOne("monkey 10");
  EXPECT_FALSE(m.hasSeed);
  EXPECT_TRUE(m.keys);
  m = parseOne("monkey 10 7 nokeys");
  EXPECT_TRUE(m.hasSeed);
  EXPECT_EQ(m.seed, 7u);
  EXPECT_FALSE(m.keys);
  EXPECT_FALSE(parseOne("monkey 10 nokeys").keys);

  // A trailing number of `until` is its time-out whenever what precedes it is
  // a whole condition; else it belongs to the condition.
  Command u = parseOne("until scene main_screen 20");
  EXPECT_EQ(u.timeout(), 20);
  EXPECT_EQ(u.condition().text, "main_screen");
  // "stack" alone is not a whole condition, so the 2 is its count and the time-out falls back to
  // 30 seconds.
  u = parseOne("until stack 2");
  EXPECT_EQ(u.timeout(), 30);
  EXPECT_EQ(u.condition().count, 2);
  // Only the last number is the time-out: "java RewardVideoAD 2" is already whole, so 5 is split
  // off and 2 stays as the count.
  u = parseOne("until java RewardVideoAD 2 5");
  EXPECT_EQ(u.condition().count, 2);
  EXPECT_EQ(u.timeout(), 5);
  // The position check takes an optional tolerance, so with two numbers after X and Y the first is
  // the tolerance and the second the time-out. The quotes around next.png are not part of the
  // segment's text.
  u = parseOne("until node coin_panal/\"next.png\" position 974 610 0.5 3");
  EXPECT_EQ(u.condition().tolerance, 0.5);
  EXPECT_EQ(u.timeout(), 3);
  ASSERT_EQ(u.condition().selector.segments.size(), 2u);
  EXPECT_EQ(u.condition().selector.segments[1].text, "next.png");

  // '#' before a digit is a tag, not a comment.
  Command tag = parseOne("expect node #12 visible # the twelfth");
  ASSERT_EQ(tag.condition().selector.segments.size(), 1u);
  EXPECT_EQ(tag.condition().selector.segments[0].tag, 12);
  // The leading "not" only sets negate; the text kept for the search is the quoted part without
  // its quotes.
  Command neg = parseOne("expect not trace \"scene replace Brain_Surgery\"");
  EXPECT_TRUE(neg.condition().negate);
  EXPECT_EQ(neg.condition().text, "scene replace Brain_Surgery");
}

TEST(HostScript, BadLinesSayWhatIsWrong) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Operands are checked from left to right, so "move 1e39 1e39" complains of x. The frame count
  // 9007199254740993 is 2^53 + 1, which a double rounds down to the limit itself: it has to be
  // refused as a whole number, before it is stored among the numbers.
  const Case cases[] = {
      {"jump 1", "unknown command 'jump'"},
      {"wait", "missing seconds"},
      {"wait soon", "seconds 'soon' is not a number"},
      {"wait -1", "seconds must not be negative"},
      {"frames 2.5", "frame count '2.5' is not a whole number"},
      {"tap 100", "missing y"},
      {"tap 1 2 3", "unexpected '3'"},
      {"down 1 2 -1", "touch id must be at least 0"},
      {"drag 1 2 3", "missing y"},
      {"key home", "unknown key 'home'"},
      {"java colour blue", "unknown Java answer 'colour'"},
      {"java reward maybe", "reward is earned, loaded, failed or none"},
      {"java reward-delay later", "reward-delay wants seconds"},
      {"java remove fly", "the Java side has no method 'fly'"},
      {"java interstitial", "usage: java ANSWER VALUE"},
      {"java-callback lost", "usage: java-callback loaded|failed|earned"},
      {"until", "missing condition"},
      {"until scene main_screen 0", "time-out must be positive"},
      // A word after a whole condition is the condition's, not a time-out.
      {"until trace scene replace", "usage: trace TEXT (quote text with blanks)"},
      {"expect weather sunny", "unknown condition 'weather'"},
      {"expect scene", "usage: scene CLASS"},
      {"expect setting TotalGameCoin lots", "setting value 'lots' is not a whole number"},
      {"expect node Sprite", "usage: node SELECTOR CHECK"},
      {"expect node Sprite shiny", "unknown node check 'shiny'"},
      {"expect node Sprite opacity 300", "opacity is 0..255"},
      {"expect node Sprite position 1", "usage: node SELECTOR position X Y [TOL]"},
      {"expect node a//b exists", "empty segment"},
      {"expect node Sprite[x] exists", "is not a number from 0 up"},
      {"expect node #abc exists", "a tag is a whole number"},
      {"expect node ab-c exists", "is neither a class name"},
      {"expect effect a.mp3 loud", "effect state is playing, paused or stopped"},
      {"expect trace \"open", "unclosed quote"},
      {"level 19", "level must be 1..18"},
      {"snapshot", "usage: snapshot FILE.png"},
      {"snapshot menu.jpg", "a snapshot is a PNG file"},
      {"snapshot a.png b.png", "unexpected 'b.png'"},
      {"level 0", "level must be at least 1"},
      {"monkey 5 -3", "seed '-3' is not a number"},
      {"monkey 5 1 2", "unexpected '2'"},
      // Only plain decimal numbers.
      {"wait 0x10", "seconds '0x10' is not a number"},
      {"wait inf", "seconds 'inf' is not a finite number"},
      {"wait nan", "seconds 'nan' is not a number"},
      {"tap +5 5", "x '+5' is not a number"},
      {"frames +3", "frame count '+3' is not a whole number"},
      {"wait 1e", "seconds '1e' is not a number"},
      // Times the frame counter cannot hold.
      {"wait 1e300", "seconds '1e300' is too long a time"},
      {"wait 2e17", "seconds '2e17' is too long a time"},
      {"until scene main_screen 1e300", "time-out '1e300' is too long a time"},
      {"drag 1 2 3 4 1e300", "seconds '1e300' is too long a time"},
      {"monkey 1e300", "seconds '1e300' is too long a time"},
      {"java reward-delay 1e300", "reward-delay wants seconds"},
      // Counts and coordinates past what the run can hold.
      {"frames 9223372036854775807", "frame count '9223372036854775807' is more than 9007199254740992"},
      {"frames 9007199254740993", "frame count '9007199254740993' is more than 9007199254740992"},
      {"move 1e39 1e39", "x '1e39' is out of range (at most 1000000 units either way)"},
      {"tap 5 -1000001", "y '-1000001' is out of range"},
      {"down 1e6 1e7", "y '1e7' is out of range"},
      {"drag 1e300 1 2 3", "x '1e300' is out of range"},
      {"drag 1 2 3 -1e300 1", "y '-1e300' is out of range"},
  };
  for (const Case& c : cases) {
    Script s;
    std::string err = parseScript(c.line, s);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(err.rfind("line 1: ", 0), 0u) << c.line << " -> " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.line << " -> " << err;
  }
}

// A hostile token is shown cut to 80 characters, its control characters escaped.
TEST(HostScript, MessagesShowAtMost80CharactersOfATokenEscaped) {
  // 304 characters: the escape byte, "[2J" and 300 x's.
  const std::string token = "\x1b[2J" + std::string(300, 'x');
  Script s;
  std::string err = parseScript("wait " + token, s);
  // The cut counts characters before escaping: 4 + 76 = 80 are shown, although the escape byte
  // then takes four characters on screen. The dots come on top of the 80.
  std::string shown = "'\\x1b[2J" + std::string(76, 'x') + "...'";
  EXPECT_EQ(err, "line 1: seconds " + shown + " is not a number");
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
  // Tab, newline and DEL (0x7f, above the printable range) are all written as two-digit hex.
  EXPECT_EQ(shownToken(std::string("a\tb\nc\x7f")), "'a\\x09b\\x0ac\\x7f'");
  // A token of exactly 80 characters is shown whole, with no dots.
  EXPECT_EQ(shownToken(std::string(80, 'y')), "'" + std::string(80, 'y') + "'");
}

TEST(HostScript, TheFirstBadLineIsNamedByItsNumber) {
  Script s;
  EXPECT_EQ(parseScript("# start\nwait 1\n\n   \ntap 1 2\nfrobnicate\nwait x\n", s),
            "line 6: unknown command 'frobnicate'");
}

// The first line is valid, yet it must not run: the whole script is parsed before the game is
// launched. The exit status is 2, which keeps a script that cannot be read apart from checks that
// failed, which give 1.
TEST(HostScript, ABadScriptStopsBeforeTheGameStarts) {
  std::string dir = fake::tempDir("bad");
  std::string script = fake::writeFile(dir, "s.txt", "wait 1\ntap 1\n");
  // Compared with an earlier reading rather than zero, since other tests in the same process may
  // have launched the game already.
  int before = fake::launches();
  testing::internal::CaptureStderr();
  int status = fake::run({"--quiet", "--data", dir, "--script", script});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("line 2: missing y"), std::string::npos) << err;
  EXPECT_EQ(fake::launches(), before);
}

}  // namespace
