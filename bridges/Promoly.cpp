/*
 * Turns game-side ad requests into static calls on one Java SDK class. Plain commands go through
 * command, yes/no queries through askYes, and the banner height arrives as text that
 * parseBannerHeight converts. The reward listener is a shared global that the SDK's report
 * callbacks read on the engine thread.
 */
#include "bridges/Promoly.h"

#include <cctype>
#include <climits>

#include "app/globals.h"
#include "bridges/JavaCall.h"
#include "eng/webview.h"

namespace {

constexpr const char* kSdk = "com/sdk/promoly/PromolyPlumvale";

// The SDK answers its yes/no queries with a text; only exactly "YES" is yes.
bool askYes(const char* method) {
  return bridge::callForString(kSdk, method, "()Ljava/lang/String;") == "YES";
}

void command(const char* method) { bridge::callStatic(kSdk, method, "()V"); }

// The icon ad's box in frame pixels, through a throw-away web view that is never
// added to a scene: the engine's own design-to-frame conversion.
void sendIconRect(float x, float y, float w, float h) {
  eng::WebView* view = eng::WebView::create();
  if (!view) return;
  // The centre anchor makes (x, y) the middle of the box: 100 x 50 at (200, 300) spans 150 to 250
  // across and 275 to 325 up in design units, before conversion.
  view->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
  view->setPosition(x, y);
  view->setContentSize(eng::Size(w, h));
  eng::Rect r = view->getFrameRect();
  bridge::callStatic(kSdk, "showIconAd", "(IIII)V",
                     {static_cast<int>(r.origin.x), static_cast<int>(r.origin.y),
                      static_cast<int>(r.size.width), static_cast<int>(r.size.height)});
}

}  // namespace

int parseBannerHeight(const char* text) {
  const char* p = text;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // Also stops at the terminator, so "" and a lone sign give 0.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    // INT_MAX + 1 may pass because it is the magnitude of INT_MIN: "-2147483648" parses exactly.
    // Stopping beyond it keeps long digit runs from overflowing value.
    if (value > static_cast<long long>(INT_MAX) + 1) break;  // clamped below
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool Promoly::isIconADLoaded() { return askYes("isIconLoaded"); }
bool Promoly::isInterstitalADLoaded() { return askYes("isLoadinterstitialAd"); }
bool Promoly::isOverlayADLoaded() { return askYes("isAlertLoaded"); }

void Promoly::ShowOverlayAD() { command("ShowAlertAD"); }
void Promoly::showMoreApps() { command("moreApps"); }
void Promoly::showRewardAds() { command("RewardVideoAD"); }
void Promoly::showAppOpenAD() { command("AppOpenAD"); }
void Promoly::showBannerAdsTop() { command("bannerAdTop"); }
void Promoly::showBannerAdsBottom() { command("bannerAdBottom"); }
void Promoly::hideBannerAds() { command("hideBanner"); }
void Promoly::showInterstitialAds() { command("interstitialAd"); }
void Promoly::hideRectangleBanner() { command("rectangleBannerHide"); }

void Promoly::showRectangleBanner(rectangleBannerPostion position) {
  // Java receives the enum's number, BOTTOM as 2, so renumbering changes the request.
  bridge::callStatic(kSdk, "showRectangleBanner", "(I)V", {static_cast<int>(position)});
}

int Promoly::getBannerHeight() {
  std::string text = bridge::callForString(kSdk, "bannerHeight", "()Ljava/lang/String;");
  return parseBannerHeight(text.c_str());
}

void Promoly::showIconAd(float x, float y, float w, float h) { sendIconRect(x, y, w, h); }

// Uses the same Java method as showing; only the zero size differs.
void Promoly::hideIconAd() { sendIconRect(0.f, 0.f, 0.f, 0.f); }

// Passing null leaves no listener, just like removal.
void Promoly::setPromolyRewardListener(PromolyRewardListener* listener) {
  if (promolyRewardListener) promolyRewardListener = nullptr;
  promolyRewardListener = listener;
}

// Clears whichever listener is registered, so call it before a successor registers. Reports
// already queued then find null and are dropped.
void Promoly::removePromolyRewardListener() {
  if (promolyRewardListener) promolyRewardListener = nullptr;
}
