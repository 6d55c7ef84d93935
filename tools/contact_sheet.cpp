// Tiles screenshots into one contact sheet: each picture box-filtered N times smaller, side by
// side in rows of COLUMNS with a dark gutter, the channels rounded to 64 levels so the PNG stays
// small.   contact_sheet OUT.png N COLUMNS IN.png...
// Build: g++ -O2 -std=c++17 tools/contact_sheet.cpp -o contact_sheet -lstb
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: contact_sheet OUT.png N COLUMNS IN.png...\n");
    return 2;
  }
  const int n = std::atoi(argv[2]), columns = std::atoi(argv[3]);
  if (n < 1 || n > 16 || columns < 1) {
    std::fprintf(stderr, "contact_sheet: N must be 1..16 and COLUMNS at least 1\n");
    return 2;
  }
  struct Picture { int w, h; std::vector<unsigned char> px; };
  std::vector<Picture> pictures;
  int cellW = 0, cellH = 0;
  for (int i = 4; i < argc; ++i) {
    int w = 0, h = 0, c = 0;
    unsigned char* px = stbi_load(argv[i], &w, &h, &c, 3);
    if (!px) {
      std::fprintf(stderr, "contact_sheet: cannot read %s\n", argv[i]);
      return 1;
    }
    Picture p{w / n, h / n, {}};
    p.px.resize(size_t(p.w) * p.h * 3);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x)
        for (int k = 0; k < 3; ++k) {
          int sum = 0;
          for (int dy = 0; dy < n; ++dy)
            for (int dx = 0; dx < n; ++dx) sum += px[(size_t(y * n + dy) * w + (x * n + dx)) * 3 + k];
          p.px[(size_t(y) * p.w + x) * 3 + k] = static_cast<unsigned char>(std::min(255, (sum / (n * n) + 2) / 4 * 4));
        }
    stbi_image_free(px);
    cellW = std::max(cellW, p.w);
    cellH = std::max(cellH, p.h);
    pictures.push_back(std::move(p));
  }
  const int gap = 8, count = static_cast<int>(pictures.size());
  const int cols = std::min(columns, count), rows = (count + cols - 1) / cols;
  const int W = cols * cellW + (cols + 1) * gap, H = rows * cellH + (rows + 1) * gap;
  std::vector<unsigned char> sheet(size_t(W) * H * 3, 24);
  for (int i = 0; i < count; ++i) {
    const Picture& p = pictures[i];
    const int ox = gap + (i % cols) * (cellW + gap), oy = gap + (i / cols) * (cellH + gap);
    for (int y = 0; y < p.h; ++y)
      std::copy_n(&p.px[size_t(y) * p.w * 3], p.w * 3, &sheet[(size_t(oy + y) * W + ox) * 3]);
  }
  stbi_write_png_compression_level = 9;
  if (!stbi_write_png(argv[1], W, H, 3, sheet.data(), W * 3)) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
