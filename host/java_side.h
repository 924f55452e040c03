// The Java side of the device, played by the host: the activity, the native-ad
// class and the advertising SDK answer every static method the game looks up,
// and a rewarded video that the game asks for is reported back later, from a
// thread of the Java side's own, through the game's three exported functions.
// The engine's stand-in records and traces each call; this class decides the
// answers.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "game_hooks.h"

class JavaSide {
 public:
  enum class Report { Loaded, Failed, Earned };
  // What "RewardVideoAD" leads to: loaded then earned, loaded only, a failure to
  // load, or nothing at all.
  enum class RewardOutcome { Earned, Loaded, Failed, None };

  struct Answers {
    // The interstitial query answers "NO" until this much game time has passed,
    // then `interstitial`.
    std::string interstitial = "YES";
    double interstitialDelay = 0;
    std::string icon = "NO";
    std::string overlay = "NO";
    std::string bannerHeight = "0";
    // "echo" answers "Show_Level_call" with the level number it was given.
    std::string showLevel = "echo";
    RewardOutcome reward = RewardOutcome::Earned;
    // Game time from "RewardVideoAD" to the reports.
    double rewardDelay = 1.0;
  };

  explicit JavaSide(const GameHooks& hooks);
  ~JavaSide();
  JavaSide(const JavaSide&) = delete;
  JavaSide& operator=(const JavaSide&) = delete;

  // Installs a handler for every method the game calls (and clears old calls).
  void install();
  // Removes every handler and the record of calls.
  void uninstall();

  // Whether `name` is an answer and `value` suits it (used when a script is read).
  static bool checkAnswer(const std::string& name, const std::string& value, std::string& error);
  // Changes one answer; returns false with `error` when checkAnswer would.
  bool setAnswer(const std::string& name, const std::string& value, std::string& error);
  Answers answers() const;
  // Whether the Java side has a method of that name.
  static bool knowsMethod(const std::string& method);
  // Stops answering every method of that name: the game's lookup then fails.
  // Returns how many handlers went.
  int removeMethod(const std::string& method);

  // Makes, each from another thread, the reports that are due at game time `now`.
  // The host calls it after every frame.
  void deliverDue(double now);
  // Makes one report now from another thread and returns once it has been made.
  void sendNow(Report r);
  size_t pendingReports() const;

 private:
  struct Pending {
    double due;
    std::vector<Report> reports;
  };
  void onRewardVideo();
  void make(const std::vector<Report>& reports);

  GameHooks hooks_;
  mutable std::mutex mutex_;
  Answers answers_;
  std::vector<Pending> pending_;
};

const char* reportName(JavaSide::Report r);
