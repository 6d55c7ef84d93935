// Brightness figures of screenshots, to compare looks before and after a change:
//   image_stats FILE.png ...
// prints per file: mean grey (Rec. 601, 0..255), the share of near-black pixels (grey < 16),
// the 10th, 50th and 90th percentiles of grey. Built and run by tools/screenshots.sh.
#include <cstdio>
#include <vector>

#include <stb/stb_image.h>

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    int w = 0, h = 0, c = 0;
    unsigned char* px = stbi_load(argv[a], &w, &h, &c, 3);
    if (!px) {
      std::fprintf(stderr, "%s: %s\n", argv[a], stbi_failure_reason());
      return 1;
    }
    std::vector<long> histogram(256, 0);
    double sum = 0;
    const long count = long(w) * h;
    for (long i = 0; i < count; ++i) {
      const unsigned char* p = px + i * 3;
      const double grey = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      sum += grey;
      ++histogram[int(grey + 0.5) > 255 ? 255 : int(grey + 0.5)];
    }
    stbi_image_free(px);
    long dark = 0;
    for (int g = 0; g < 16; ++g) dark += histogram[g];
    auto percentile = [&](double q) {
      long seen = 0;
      for (int g = 0; g < 256; ++g)
        if ((seen += histogram[g]) >= q * count) return g;
      return 255;
    };
    std::printf("%-40s mean %6.1f  dark %5.1f%%  p10 %3d  p50 %3d  p90 %3d\n", argv[a], sum / count,
                100.0 * dark / count, percentile(0.1), percentile(0.5), percentile(0.9));
  }
  return 0;
}
