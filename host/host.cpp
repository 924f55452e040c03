#include "host.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "eng/audio.h"
#include "eng/director.h"
#include "eng/settings.h"
#include "eng/sprite.h"
#include "java_side.h"
#include "options.h"
#include "runner.h"
#include "script.h"
#include "trace.h"

namespace {

bool readScript(const std::string& path, bool window, std::string& text, std::string& error) {
  if (path.empty()) {
    // A window with no script is played by the person in front of it.
    text = window ? std::string() : defaultScript();
    return true;
  }
  std::ostringstream buf;
  if (path == "-") {
    buf << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read script " + path;
      return false;
    }
    buf << in.rdbuf();
  }
  text = buf.str();
  return true;
}

// Points the settings store at its folder; --fresh empties it first, as a new
// installation would be.
void openStore(const Options& o) {
  std::string dir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
  eng::UserDefault::setDataDirectory(dir);
  if (o.fresh) {
    std::error_code ec;
    std::filesystem::remove(eng::UserDefault::getFilePath(), ec);
    eng::UserDefault::setDataDirectory(dir);
  }
}

}  // namespace

int runHost(const std::vector<std::string>& args, const GameHooks& hooks, uint64_t* framesRun,
            const OutputFactory& makeOutput) {
  Options options;
  std::string error;
  switch (parseOptions(args, options, error)) {
    case OptionsResult::Help: std::fputs(usageText().c_str(), stdout); return 0;
    case OptionsResult::Error:
      std::fprintf(stderr, "surgery: %s\n\n%s", error.c_str(), usageText().c_str());
      return 2;
    case OptionsResult::Run: break;
  }

  // The whole script is checked before anything starts.
  std::string text;
  if (!readScript(options.scriptPath, options.window, text, error)) {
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
  }
  if (!hooks.libraryEntry) {
    std::fprintf(stderr, "surgery: no game to run\n");
    if (ownTraceFile) std::fclose(traceOut);
    return 2;
  }

  std::unique_ptr<Output> output;
  if (makeOutput) {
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
  openStore(options);
  eng::TextureCache::getInstance()->setAssetDirectory(options.assetDir);

  // As the Android glue: load the library, ask for the surface attributes, give
  // the view its frame, then report launching finished.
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
    status = runner.run(script);
    if (output && output->interactive() && !runner.stoppedByScript()) runner.runUntilEnded();
    if (framesRun) *framesRun = runner.framesRun();
    if (runner.failures() > 0)
      std::fprintf(stderr, "surgery: %d check%s failed\n", runner.failures(),
                   runner.failures() == 1 ? "" : "s");
  }

  output.reset();
  // A clean exit: the store keeps every write, then the scenes go (the second
  // close keeps what their teardown may still store).
  eng::UserDefault::getInstance()->close();
  eng::Director::reset();
  eng::UserDefault::getInstance()->close();
  java.uninstall();
  trace.uninstall();
  eng::AudioEngine::reset();
  if (ownTraceFile) std::fclose(traceOut);
  return status;
}
