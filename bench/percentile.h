#pragma once
// The benchmarks' one way of reading a percentile off their samples: the sample at rank
// size * pct / 100, so p100 is the largest and no rounding of a fraction moves the rank.
#include <algorithm>
#include <vector>

inline double Percentile(std::vector<double> v, int pct) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(pct) / 100)];
}
// A fraction such as 0.99 would turn into percent 0, the smallest sample: refused.
double Percentile(std::vector<double> v, double) = delete;
