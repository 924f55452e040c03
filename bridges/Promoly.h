// Bridge to the advertising SDK's Java class "com/sdk/promoly/PromolyPlumvale":
// banners, interstitials, rewarded video, the icon ad, the more-apps page. Every
// call is made on the engine thread; a Java method that cannot be found makes a
// command do nothing and a query answer false, 0 or "".
#pragma once

#include "bridges/PromolyRewardListener.h"

class Promoly {
 public:
  enum rectangleBannerPostion { TOP = 0, CENTER = 1, BOTTOM = 2 };

  // Queries: true exactly when the SDK answers the text "YES".
  static bool isIconADLoaded();
  static bool isInterstitalADLoaded();
  static bool isOverlayADLoaded();

  static void ShowOverlayAD();
  static void showMoreApps();
  // The outcome arrives later through the rewarded-video reports.
  static void showRewardAds();
  static void showAppOpenAD();
  static void showBannerAdsTop();
  static void showBannerAdsBottom();
  static void hideBannerAds();
  static void showInterstitialAds();
  static void showRectangleBanner(rectangleBannerPostion position);
  static void hideRectangleBanner();
  // Top banner height in the frame's pixels; 0 when the SDK knows none.
  static int getBannerHeight();

  // A w x h box in design units centred on the design point (x, y); the SDK gets
  // it in frame pixels (left, top, width, height).
  static void showIconAd(float x, float y, float w, float h);
  // Sends the empty rectangle at design (0, 0), which takes the icon away.
  static void hideIconAd();

  // One listener at a time, not owned; replaces any earlier one.
  static void setPromolyRewardListener(PromolyRewardListener* listener);
  static void removePromolyRewardListener();

  Promoly() = delete;
};

// Reads a formatted decimal integer as the SDK writes it: leading blanks skipped,
// an optional sign, digits up to the first other character, clamped to int; 0
// when the text holds no number.
int parseBannerHeight(const char* text);
