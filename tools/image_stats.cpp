// Brightness figures of screenshots, to compare looks before and after a change:
//   image_stats FILE.png ...
// prints per file: mean grey (Rec. 601, 0..255), the share of near-black pixels (grey < 16),
// the 10th, 50th and 90th percentiles of grey. Built and run by tools/screenshots.sh.
//   image_stats --box X,Y,W,H FILE.png ...
// measures only that box of each following file, as fractions of its width and height (the
// area behind a menu's title, say), so shots of different sizes compare.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <stb/stb_image.h>

int main(int argc, char** argv) {
  double box[4] = {0, 0, 1, 1};  // x, y, width, height as fractions of the picture
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--box") == 0) {
      if (a + 1 >= argc || std::sscanf(argv[a + 1], "%lf,%lf,%lf,%lf", &box[0], &box[1], &box[2], &box[3]) != 4 ||
          box[0] < 0 || box[1] < 0 || box[2] <= 0 || box[3] <= 0 || box[0] + box[2] > 1 || box[1] + box[3] > 1) {
        std::fprintf(stderr, "--box needs X,Y,W,H: fractions of the picture inside it\n");
        return 2;
      }
      ++a;
      continue;
    }
    int w = 0, h = 0, c = 0;
    unsigned char* px = stbi_load(argv[a], &w, &h, &c, 3);
    if (!px) {
      std::fprintf(stderr, "%s: %s\n", argv[a], stbi_failure_reason());
      return 1;
    }
    std::vector<long> histogram(256, 0);
    double sum = 0;
    const int x0 = int(box[0] * w), y0 = int(box[1] * h);
    const int bw = std::max(1, int(box[2] * w)), bh = std::max(1, int(box[3] * h));
    const long count = long(bw) * bh;
    for (long i = 0; i < count; ++i) {
      const unsigned char* p = px + ((y0 + i / bw) * long(w) + x0 + i % bw) * 3;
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
