#include "host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "eng/audio.h"
#include "eng/director.h"
#include "eng/java.h"
#include "eng/settings.h"
#include "eng/sprite.h"
#include "java_side.h"
#include "options.h"
#include "runner.h"
#include "script.h"
#include "trace.h"

namespace {

// Scripts are a few kilobytes; this much is a wrong file (or /dev/zero).
constexpr size_t kMaxScriptSize = 16u << 20;

bool readScript(const std::string& path, bool played, std::string& text, std::string& error) {
  if (path.empty()) {
    // A window with no script is played by the person in front of it; a run
    // started at a level (--level) with no script is that level alone.
    text = played ? std::string() : defaultScript();
    return true;
  }
  const bool fromStdin = path == "-";
  const std::string name = fromStdin ? "the script from standard input" : "script " + path;
  int fd = fromStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = true;
  if (::fstat(fd, &st) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    ok = false;
  } else if (S_ISDIR(st.st_mode)) {
    error = "cannot read " + name + ": it is a folder";
    ok = false;
  }
  text.clear();
  while (ok) {
    char buf[65536];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (text.size() + size_t(n) > kMaxScriptSize) {
      error = name + " is longer than " + std::to_string(kMaxScriptSize >> 20) + " MiB";
      ok = false;
    } else {
      text.append(buf, size_t(n));
    }
  }
  if (!fromStdin) ::close(fd);
  return ok;
}

// The settings store's folder must be there and writable before the first
// frame: a store that cannot be saved is a bad command line, not a quiet loss.
bool checkDataDir(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    error = "--data folder " + shownToken(dir) + " cannot be created" + (ec ? ": " + ec.message() : "");
    return false;
  }
  // A probe file is the only sure test (permissions, read-only mounts, ACLs).
  std::string probe = (fs::path(dir) / (".write-test-" + std::to_string(::getpid()))).string();
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "--data folder " + shownToken(dir) + " is not writable: " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Points the settings store at its folder; --fresh empties it first, as a new
// installation would be.
void openStore(const Options& o, const std::string& dir) {
  eng::UserDefault::setSyncToDisk(!o.volatileStore);
  eng::UserDefault::setDataDirectory(dir);
  if (o.fresh) {
    std::error_code ec;
    std::filesystem::remove(eng::UserDefault::getFilePath(), ec);
    eng::UserDefault::setDataDirectory(dir);
  }
}

// An --assets folder with images but no size table of its own takes the
// project's, so that every image it lacks keeps its size; a folder with its own
// `sizes/` (a copy of assets/) is used as it stands.
void loadProjectSizes(const std::string& assetDir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path project = fs::path(SURGERY_ASSET_DIR) / "sizes";
  if (fs::is_directory(fs::path(assetDir) / "sizes", ec)) return;
  std::vector<fs::path> tables;
  for (const auto& e : fs::directory_iterator(project, ec))
    if (e.is_regular_file(ec) && e.path().extension() == ".txt") tables.push_back(e.path());
  std::sort(tables.begin(), tables.end());
  for (const fs::path& t : tables) eng::TextureCache::getInstance()->loadSizeTable(t.string());
}

}  // namespace

int runHost(const std::vector<std::string>& args, const GameHooks& hooks, uint64_t* framesRun,
            const OutputFactory& makeOutput) {
  Options options;
  std::string error;
  switch (parseOptions(args, options, error)) {
    case OptionsResult::Help: std::fputs(usageText().c_str(), stdout); return 0;
    case OptionsResult::Error:
      // The reason alone: the whole usage would push it off the screen.
      std::fprintf(stderr, "surgery: %s; see --help\n", error.c_str());
      return 2;
    case OptionsResult::Run: break;
  }

  // The whole script is checked before anything starts.
  std::string text;
  if (!readScript(options.scriptPath, options.window || options.level, text, error)) {
    std::fprintf(stderr, "surgery: %s\n", error.c_str());
    return 2;
  }
  Script script;
  if (std::string bad = parseScript(text, script); !bad.empty()) {
    std::fprintf(stderr, "%s%s\n",
                 options.scriptPath.empty() || options.scriptPath == "-" ? ""
                                                                        : (options.scriptPath + ": ").c_str(),
                 bad.c_str());
    return 2;
  }
  if (options.level) {
    // --level N is a first line `level N`.
    Script first;
    parseScript("level " + std::to_string(options.level), first);
    first.commands.front().line = 0;
    script.commands.insert(script.commands.begin(), first.commands.front());
  }

  const std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
  if (!checkDataDir(dataDir, error)) {
    std::fprintf(stderr, "surgery: %s\n", error.c_str());
    return 2;
  }
  {
    std::error_code ec;
    if (!std::filesystem::is_directory(options.assetDir, ec)) {
      const bool there = std::filesystem::exists(options.assetDir, ec);
      std::fprintf(stderr, "surgery: --assets folder %s %s\n", shownToken(options.assetDir).c_str(),
                   there ? "is not a folder" : "does not exist");
      return 2;
    }
  }

  std::FILE* traceOut = nullptr;
  bool ownTraceFile = false;
  if (!options.quiet) {
    if (options.tracePath.empty()) {
      traceOut = stdout;
    } else {
      traceOut = std::fopen(options.tracePath.c_str(), "w");
      if (!traceOut) {
        std::fprintf(stderr, "surgery: cannot write the trace to %s\n", options.tracePath.c_str());
        return 2;
      }
      ownTraceFile = true;
    }
    // A run watched as it goes (a window, sound, the clock's pace) shows each
    // trace line as it happens, in a file or a pipe as on a terminal.
    if (options.window || options.sound || options.realtime) std::setvbuf(traceOut, nullptr, _IOLBF, BUFSIZ);
  }
  if (!hooks.libraryEntry) {
    std::fprintf(stderr, "surgery: no game to run\n");
    if (ownTraceFile) std::fclose(traceOut);
    return 2;
  }

  // Pictures and sound are made only for a run that asks for them: a headless
  // run loads none of what draws or plays.
  const bool drawsOrPlays =
      options.window || options.sound ||
      std::any_of(script.commands.begin(), script.commands.end(),
                  [](const Command& c) { return c.op == Command::Op::Snapshot; });
  std::unique_ptr<Output> output;
  if (makeOutput && drawsOrPlays) {
    output = makeOutput(options, error);
    if (!output && !error.empty()) {
      std::fprintf(stderr, "surgery: %s\n", error.c_str());
      if (ownTraceFile) std::fclose(traceOut);
      return 2;
    }
  }

  std::srand(options.seed);
  Trace trace(traceOut);
  trace.install();
  JavaSide java(hooks);
  java.install();
  // The runner keeps what its script's conditions read; the record of every call
  // would grow with the length of the run.
  eng::JavaStandIn::getInstance()->setRecording(false);
  openStore(options, dataDir);
  eng::TextureCache::getInstance()->setAssetDirectory(options.assetDir);
  loadProjectSizes(options.assetDir);

  // As the Android glue: load the library, ask for the surface attributes, give
  // the view its frame, then report launching finished.
  StoreWatch storeWatch;
  hooks.libraryEntry(nullptr);
  int status = 0;
  eng::Application* app = eng::Application::getInstance();
  if (!app) {
    std::fprintf(stderr, "surgery: the library entry created no application\n");
    status = 2;
  } else {
    app->initGLContextAttrs();
    eng::GLView::setDefaultFrameSize(float(options.frameWidth), float(options.frameHeight));
    app->applicationDidFinishLaunching();
    Runner runner(hooks, java, trace, options, output.get());
    runner.setStoreWatch(&storeWatch);
    status = runner.run(script);
    if (output && output->interactive() && !runner.stoppedByScript()) runner.runUntilEnded();
    if (framesRun) *framesRun = runner.framesRun();
    if (runner.failures() > 0)
      std::fprintf(stderr, "surgery: %d check%s failed\n", runner.failures(),
                   runner.failures() == 1 ? "" : "s");
  }

  if (output) {
    if (std::string why = output->failure(); !why.empty()) {
      std::fprintf(stderr, "surgery: %s\n", why.c_str());
      status = std::max(status, 1);
    }
  }
  output.reset();
  // A clean exit: the store keeps every write, then the scenes go (the second
  // close keeps what their teardown may still store).
  eng::UserDefault::getInstance()->close();
  eng::Director::reset();
  eng::UserDefault::getInstance()->close();
  storeWatch.check();
  if (storeWatch.failing()) {
    std::fprintf(stderr, "surgery: the settings store could not be saved; %s keeps its last saved state\n",
                 eng::UserDefault::getFilePath().c_str());
    status = std::max(status, 1);
  }
  java.uninstall();
  trace.uninstall();
  eng::AudioEngine::reset();
  // A trace that could not be written completely (a full disk) fails the run.
  if (traceOut && (std::fflush(traceOut) != 0 || std::ferror(traceOut))) {
    std::fprintf(stderr, "surgery: cannot write the trace to %s\n",
                 ownTraceFile ? options.tracePath.c_str() : "standard output");
    status = std::max(status, 1);
  }
  if (ownTraceFile && std::fclose(traceOut) != 0 && status == 0) {
    std::fprintf(stderr, "surgery: cannot write the trace to %s\n", options.tracePath.c_str());
    status = 1;
  }
  return status;
}
