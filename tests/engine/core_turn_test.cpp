// The cos and sin a node's rotation is turned by: exact at the quarter turns,
// within two units of 2^-53 of the true value at every angle, and as precise
// relative to their size where they are small (a slight turn, or a slight miss
// of a quarter turn).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "turn.h"

namespace {

using eng::detail::cosSinDegrees;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

float floatOfBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Units in the last place of a double the size of `v`.
long double ulpOf(long double v) {
  const double d = std::fabs(double(v));
  return std::nextafter(d, INFINITY) - d;
}

TEST(Turn, QuarterTurnsGiveExactlyZeroAndOne) {
  struct Case {
    float degrees;
    double c, s;
  };
  const Case cases[] = {
      {0, 1, 0},          {-0.f, 1, 0},      {90, 0, 1},          {180, -1, 0},
      {270, 0, -1},       {360, 1, 0},       {450, 0, 1},         {-90, 0, -1},
      {-180, -1, 0},      {-270, 0, 1},      {-360, 1, 0},        {-450, 0, -1},
      {1080, 1, 0},       {9000090, 0, 1},   {-9000270, 0, 1},    {94371840, 1, 0},
      // Past 2^40 every float is a whole multiple of 2^17, so one that is a
      // multiple of 90 degrees is a whole number of turns.
      {45 * 0x1p42f, 1, 0},
  };
  for (const Case& k : cases) {
    double c = 7, s = 7;
    cosSinDegrees(k.degrees, c, s);
    const std::string what = std::to_string(k.degrees);
    EXPECT_EQ(c, k.c) << what;
    EXPECT_EQ(s, k.s) << what;
    EXPECT_FALSE(std::signbit(c) && c == 0) << what << ": a negative zero cos";
    EXPECT_FALSE(std::signbit(s) && s == 0) << what << ": a negative zero sin";
  }
}

TEST(Turn, NotANumberOrInfinityGivesNotANumber) {
  for (float f : {NAN, INFINITY, -INFINITY}) {
    double c = 0, s = 0;
    cosSinDegrees(f, c, s);
    EXPECT_TRUE(std::isnan(c)) << f;
    EXPECT_TRUE(std::isnan(s)) << f;
  }
}

// Floats spread over the whole finite range of both signs, against the long
// double library's value of the same angle (its own error, a few units of 2^-64
// after an exact reduction to one turn, is far below what is checked).
TEST(Turn, EveryAngleIsWithinTwoUnitsOf2ToTheMinus53) {
  long double worst = 0;
  float worstAt = 0;
  for (uint32_t bits = 0; bits < 0x7f800000u; bits += 4099) {
    for (uint32_t sign : {0u, 0x80000000u}) {
      const float f = floatOfBits(bits | sign);
      double c, s;
      cosSinDegrees(f, c, s);
      const long double x = std::fmod(static_cast<long double>(f), 360.0L) * kPi / 180;
      const long double off = std::fmax(std::fabs(c - std::cos(x)), std::fabs(s - std::sin(x)));
      if (off > worst) worst = off, worstAt = f;
    }
  }
  EXPECT_LE(double(worst / 0x1p-53L), 2.0) << "at " << worstAt << " degrees";
}

// Where the cos or sin is small its own last units matter: a slight turn's
// sin, and the values just off each quarter turn. The reference takes the
// quarter turn off first (exact in long double), so that its own error stays
// small beside theirs.
TEST(Turn, SmallValuesAreAsPreciseAsTheirSize) {
  long double worst = 0;
  float worstAt = 0;
  for (int quarter = -4; quarter <= 4; ++quarter) {
    const float base = 90.f * float(quarter);
    // Offsets from the quarter turn: 2^-30 up to a few degrees, as far as a
    // float at that distance from the quarter turn can tell them.
    for (float offset = 0x1p-30f; offset < 4.f; offset *= 1.37f) {
      for (float signedOffset : {offset, -offset}) {
        const float f = base + signedOffset;
        if (f == base) continue;
        double c, s;
        cosSinDegrees(f, c, s);
        const long double miss =
            (static_cast<long double>(f) - static_cast<long double>(base)) * kPi / 180;
        // Turned by the quarter, one of the two is +-sin(miss); the other is
        // +-cos(miss), near 1, covered by the test above.
        const int k = ((quarter % 4) + 4) % 4;
        const long double small = (k == 0 || k == 2) ? s : c;
        const long double expected = (k == 0 || k == 3) ? std::sin(miss) : -std::sin(miss);
        const long double ulps = std::fabs(small - expected) / ulpOf(expected);
        if (ulps > worst) worst = ulps, worstAt = f;
      }
    }
  }
  EXPECT_LE(double(worst), 2.0) << "at " << worstAt << " degrees";
}

}  // namespace
