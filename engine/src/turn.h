// Internal: the cos and sin of a rotation in degrees, for node transforms.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace eng::detail {

// cos and sin of x radians for |x| up to a little over pi / 4, from their
// series; the first terms left out (x^19 / 19!, x^18 / 18!) are below 1e-18
// there. Each polynomial in x^2 is summed in pairs rather than from the top, so
// that its steps need not wait on one another: a transform rebuilt in a pass
// over the tree sits on this chain.
inline void cosSinSmall(double x, double& c, double& s) {
  const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
  const double ps = (-1.0 / 6.0 + x2 * (1.0 / 120.0)) +
                    x4 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0)) +
                    x8 * ((-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0)) +
                          x4 * (-1.0 / 1307674368000.0 + x2 * (1.0 / 355687428096000.0)));
  const double pc = (-0.5 + x2 * (1.0 / 24.0)) + x4 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0)) +
                    x8 * ((-1.0 / 3628800.0 + x2 * (1.0 / 479001600.0)) +
                          x4 * (-1.0 / 87178291200.0 + x2 * (1.0 / 20922789888000.0)));
  s = x + x * x2 * ps;
  c = 1.0 + x2 * pc;
}

// cos and sin of `degrees`, in double. The nearest quarter turn comes off in
// degrees, exactly, so that only the remainder (at most 45 degrees or so) is
// turned into radians: the result is within two units of 2^-53 of the true
// value at any angle, and the quarter turns give exactly 0 and +-1 (no
// negative zeros), which keeps boxes of nodes turned by them exact. Not a
// number or an infinity gives not a number.
inline void cosSinDegrees(float degrees, double& c, double& s) {
  double r = double(degrees);
  if (!(std::fabs(r) < 0x1p40)) {
    if (!std::isfinite(r)) {
      c = s = std::numeric_limits<double>::quiet_NaN();
      return;
    }
    r = std::fmod(r, 360.0);  // exact
  }
  // Rounded to the nearest whole number by the usual shift (|r / 90| < 2^51);
  // a quotient rounded one off only leaves a remainder a hair over 45. A
  // float's value less a whole multiple of 90 below 2^40 is a double again, so
  // the remainder is exact.
  const double q = (r * (1.0 / 90.0) + 0x1.8p52) - 0x1.8p52;
  const double d = r - q * 90.0;
  double cs = 1.0, sn = 0.0;
  if (d != 0.0) cosSinSmall(d * (3.14159265358979323846 / 180.0), cs, sn);
  switch (int64_t(q) & 3) {
    case 0: c = cs, s = sn; break;
    case 1: c = -sn, s = cs; break;
    case 2: c = -cs, s = -sn; break;
    default: c = sn, s = -cs; break;
  }
  // -0 + 0 is +0; every other value is left as it is.
  c += 0.0;
  s += 0.0;
}

}  // namespace eng::detail
