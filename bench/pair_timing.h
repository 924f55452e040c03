// Timing two ways of doing the same work side by side in one run: blocks of
// each, alternating, the order swapped every other pair, so that the noise of a
// shared machine falls on both sides. The figure to read is the median of the
// per-pair ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double secondsOf(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Each iteration times one block of `ours` and one of `theirs`, the order
// swapped every other pair; counters give the median ratio and both sides' mean
// cost per block divided by `perBlock` (frames or steps).
inline void pairUp(benchmark::State& state, const std::function<void()>& ours,
            const std::function<void()>& theirs, double perBlock) {
  std::vector<double> ratios;
  double oursTotal = 0, theirsTotal = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double a, b;
    if (oursFirst) {
      a = secondsOf(ours);
      b = secondsOf(theirs);
    } else {
      b = secondsOf(theirs);
      a = secondsOf(ours);
    }
    oursFirst = !oursFirst;
    ratios.push_back(a / b);
    oursTotal += a;
    theirsTotal += b;
  }
  double n = double(ratios.size()) * perBlock;
  state.counters["ratio"] = median(ratios);
  state.counters["ours_ns"] = oursTotal / n * 1e9;
  state.counters["theirs_ns"] = theirsTotal / n * 1e9;
}
