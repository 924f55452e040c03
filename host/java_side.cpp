#include "java_side.h"

#include <algorithm>

#include "eng/director.h"
#include "eng/java.h"
#include "eng/log.h"
#include "eng/trace.h"
#include "script.h"

namespace {

constexpr const char* kActivity = "org/plumvale/cpp/AppActivity";
constexpr const char* kNative = "org/plumvale/cpp/PromolyNative";
constexpr const char* kSdk = "com/sdk/promoly/PromolyPlumvale";
// These are JNI type descriptors: "()V" takes nothing and returns nothing, "(I)V" takes one int,
// and the text form returns a Java String. Class, method and descriptor together identify a
// handler, so a lookup with another descriptor does not match it.
constexpr const char* kVoid = "()V";
constexpr const char* kText = "()Ljava/lang/String;";

// Every void method the game calls; they only get recorded.
struct VoidMethod {
  const char* cls;
  const char* method;
  const char* signature;
};
// install, knowsMethod and removeMethod all walk this table, so a void method added here is known
// to all three. Methods that return something, and "RewardVideoAD", are written out separately in
// each of them.
constexpr VoidMethod kVoidMethods[] = {
    {kActivity, "Review_Popup", kVoid},
    {kActivity, "AppOpenMethod", kVoid},
    {kActivity, "firebaseEvent", "(Ljava/lang/String;)V"},
    {kActivity, "showSponsorAdsMethod", kVoid},
    {kActivity, "showVideoSponsorAdsMethod", kVoid},
    {kNative, "showNativeAds", kVoid},
    {kNative, "hideNativeAds", kVoid},
    {kSdk, "ShowAlertAD", kVoid},
    {kSdk, "moreApps", kVoid},
    {kSdk, "AppOpenAD", kVoid},
    {kSdk, "bannerAdTop", kVoid},
    {kSdk, "bannerAdBottom", kVoid},
    {kSdk, "hideBanner", kVoid},
    {kSdk, "interstitialAd", kVoid},
    {kSdk, "showRectangleBanner", "(I)V"},
    {kSdk, "rectangleBannerHide", kVoid},
    {kSdk, "showIconAd", "(IIII)V"},
};

bool isNumber(const std::string& v, double& out) { return parseDouble(v, out); }

// Leaves `out` untouched when the word is unknown. "fail" is accepted as another spelling of
// "failed".
bool parseOutcome(const std::string& v, JavaSide::RewardOutcome& out) {
  using R = JavaSide::RewardOutcome;
  if (v == "earned") out = R::Earned;
  else if (v == "loaded") out = R::Loaded;
  else if (v == "failed" || v == "fail") out = R::Failed;
  else if (v == "none") out = R::None;
  else return false;
  return true;
}

}  // namespace

const char* reportName(JavaSide::Report r) {
  switch (r) {
    case JavaSide::Report::Loaded: return "loaded";
    case JavaSide::Report::Failed: return "failed";
    case JavaSide::Report::Earned: return "earned";
  }
  // Reached only for a value outside the enum; the switch has no default, so a compiler can warn
  // when a new report is not named here.
  return "?";
}

JavaSide::JavaSide(const GameHooks& hooks) : hooks_(hooks) {}

JavaSide::~JavaSide() = default;

void JavaSide::install() {
  eng::JavaStandIn* java = eng::JavaStandIn::getInstance();
  // Clearing comes first, so that handlers and calls left by an earlier run do not mix with this
  // one's.
  java->clear();
  for (const VoidMethod& m : kVoidMethods)
    java->setHandler(m.cls, m.method, m.signature, [](const std::vector<eng::JavaValue>&) {
      return eng::JavaValue{};
    });
  // Answers are read at the moment of the call: a script may change them at any
  // time, and the interstitial becomes ready with game time.
  java->setHandler(kSdk, "isLoadinterstitialAd", kText, [this](const std::vector<eng::JavaValue>&) {
    std::lock_guard lock(mutex_);
    // The 1e-9 absorbs rounding in game time summed frame by frame. With a delay of 2, the answer
    // at 1.98 s is "NO", and a total that lands a hair under 2 already counts as 2.
    double now = eng::Director::getInstance()->getTotalTime();
    return eng::JavaValue{now + 1e-9 >= answers_.interstitialDelay ? answers_.interstitial
                                                                     : std::string("NO")};
  });
  java->setHandler(kSdk, "isIconLoaded", kText, [this](const std::vector<eng::JavaValue>&) {
    std::lock_guard lock(mutex_);
    return eng::JavaValue{answers_.icon};
  });
  java->setHandler(kSdk, "isAlertLoaded", kText, [this](const std::vector<eng::JavaValue>&) {
    std::lock_guard lock(mutex_);
    return eng::JavaValue{answers_.overlay};
  });
  java->setHandler(kSdk, "bannerHeight", kText, [this](const std::vector<eng::JavaValue>&) {
    std::lock_guard lock(mutex_);
    return eng::JavaValue{answers_.bannerHeight};
  });
  java->setHandler(kActivity, "Show_Level_call", "(I)Ljava/lang/String;",
                   [this](const std::vector<eng::JavaValue>& args) {
                     std::lock_guard lock(mutex_);
                     if (answers_.showLevel != "echo") return eng::JavaValue{answers_.showLevel};
                     // Any setting but "echo" is returned as it stands. In echo mode level 7 gives
                     // "7", and a call without an int as its first argument gives an empty text.
                     const int* level = args.empty() ? nullptr : std::get_if<int>(&args[0]);
                     return eng::JavaValue{level ? std::to_string(*level) : std::string()};
                   });
  java->setHandler(kSdk, "RewardVideoAD", kVoid, [this](const std::vector<eng::JavaValue>&) {
    // No lock is taken here, because onRewardVideo takes mutex_ itself and a std::mutex must not
    // be locked twice by one thread.
    onRewardVideo();
    return eng::JavaValue{};
  });
}

// Reports still waiting are dropped, so none reaches the game after this. The answers keep their
// last values.
void JavaSide::uninstall() {
  eng::JavaStandIn::getInstance()->clear();
  std::lock_guard lock(mutex_);
  pending_.clear();
}

bool JavaSide::checkAnswer(const std::string& name, const std::string& value, std::string& error) {
  double d = 0;
  RewardOutcome r;
  // These answers are passed to the game as text, so any value suits them, an empty one included.
  if (name == "interstitial" || name == "icon" || name == "overlay" || name == "banner-height" ||
      name == "show-level")
    return true;
  if (name == "interstitial-delay" || name == "reward-delay") {
    if (isNumber(value, d) && d >= 0 && fitsFrameCounter(d)) return true;
    error = name + " wants seconds (0 or more), not " + shownToken(value);
    return false;
  }
  if (name == "reward") {
    if (parseOutcome(value, r)) return true;
    error = "reward is earned, loaded, failed or none, not " + shownToken(value);
    return false;
  }
  error = "unknown Java answer " + shownToken(name) +
          " (interstitial, interstitial-delay, icon, overlay, banner-height, show-level, "
          "reward, reward-delay)";
  return false;
}

bool JavaSide::setAnswer(const std::string& name, const std::string& value, std::string& error) {
  // Once the check has passed, the parses below succeed on the same text, which is why their
  // results need no error path. A refused value changes nothing.
  if (!checkAnswer(name, value, error)) return false;
  std::lock_guard lock(mutex_);
  double d = 0;
  if (name == "interstitial") answers_.interstitial = value;
  else if (name == "icon") answers_.icon = value;
  else if (name == "overlay") answers_.overlay = value;
  else if (name == "banner-height") answers_.bannerHeight = value;
  else if (name == "show-level") answers_.showLevel = value;
  else if (name == "interstitial-delay" && parseDouble(value, d)) answers_.interstitialDelay = d;
  else if (name == "reward-delay" && parseDouble(value, d)) answers_.rewardDelay = d;
  else if (name == "reward") parseOutcome(value, answers_.reward);
  return true;
}

JavaSide::Answers JavaSide::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

// Looks at the fixed lists and not at the installed handlers, so a method taken away by
// removeMethod is still known.
bool JavaSide::knowsMethod(const std::string& method) {
  for (const VoidMethod& m : kVoidMethods)
    if (method == m.method) return true;
  for (const char* m : {"isLoadinterstitialAd", "isIconLoaded", "isAlertLoaded", "bannerHeight",
                        "Show_Level_call", "RewardVideoAD"})
    if (method == m) return true;
  return false;
}

int JavaSide::removeMethod(const std::string& method) {
  eng::JavaStandIn* java = eng::JavaStandIn::getInstance();
  int removed = 0;
  // Matches by name alone and tries each class and descriptor. No name occurs twice in the present
  // lists, so the count is 1, or 0 when the name is unknown or its handler has already gone.
  auto drop = [&](const char* cls, const char* m, const char* sig) {
    if (method == m && java->hasHandler(cls, m, sig)) {
      java->removeHandler(cls, m, sig);
      ++removed;
    }
  };
  for (const VoidMethod& m : kVoidMethods) drop(m.cls, m.method, m.signature);
  drop(kSdk, "isLoadinterstitialAd", kText);
  drop(kSdk, "isIconLoaded", kText);
  drop(kSdk, "isAlertLoaded", kText);
  drop(kSdk, "bannerHeight", kText);
  drop(kActivity, "Show_Level_call", "(I)Ljava/lang/String;");
  drop(kSdk, "RewardVideoAD", kVoid);
  return removed;
}

void JavaSide::onRewardVideo() {
  std::lock_guard lock(mutex_);
  Pending p;
  // The delay is fixed when the video is asked for: asked at 3.0 s with a delay of 1.0 it is due
  // at 4.0 s, and a later change of reward-delay or reward does not touch it.
  p.due = eng::Director::getInstance()->getTotalTime() + answers_.rewardDelay;
  switch (answers_.reward) {
    case RewardOutcome::Earned: p.reports = {Report::Loaded, Report::Earned}; break;
    case RewardOutcome::Loaded: p.reports = {Report::Loaded}; break;
    case RewardOutcome::Failed: p.reports = {Report::Failed}; break;
    // Returning before the push leaves nothing in the queue, so the game waits for a report that
    // does not come.
    case RewardOutcome::None: return;
  }
  pending_.push_back(std::move(p));
}

// Collects under the lock and reports after releasing it. A report may lead the game to ask for
// another video, and onRewardVideo would then wait for a mutex held by the caller of this method.
void JavaSide::deliverDue(double now) {
  std::vector<Report> due;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.begin();
    while (it != pending_.end()) {
      if (it->due <= now + 1e-9) {
        // Entries that fall due together are reported in the order they were asked for, not by due
        // time: one due at 5 s that was asked for first goes before one due at 4 s when both are
        // collected at 5 s.
        due.insert(due.end(), it->reports.begin(), it->reports.end());
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (!due.empty()) make(due);
}

void JavaSide::sendNow(Report r) { make({r}); }

// Counts the videos still waiting, not single reports: an earned video holds two reports but
// counts as one.
size_t JavaSide::pendingReports() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void JavaSide::make(const std::vector<Report>& reports) {
  std::vector<JniReport> fns;
  for (Report r : reports) {
    JniReport fn = r == Report::Loaded   ? hooks_.rewardLoaded
                   : r == Report::Failed ? hooks_.rewardFailed
                                         : hooks_.rewardEarned;
    // A hook may be null. That report is skipped with a warning and the others in the list still
    // go out.
    if (!fn) {
      eng::logLine(eng::LogLevel::Warn, "host",
                   std::string("no native function for the ") + reportName(r) + " report");
      continue;
    }
    eng::trace("java", std::string("report ") + reportName(r) + " (from a Java thread)");
    fns.push_back(fn);
  }
  if (fns.empty()) return;
  // The SDK calls its natives on a thread of its own; the game must hand the
  // listener call over to the engine thread by itself.
  eng::JavaStandIn::getInstance()->sendCallback(
      [&fns] {
        // The two arguments stand where JNI passes its environment and the class or object. Both
        // are null, so the game's functions must work without them.
        for (JniReport fn : fns) fn(nullptr, nullptr);
      },
      /*fromOtherThread=*/true);
}
