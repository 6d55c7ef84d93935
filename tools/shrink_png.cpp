// Shrinks screenshots for the docs: box-filters each N x N block into one pixel, rounds the
// channels to 64 levels (the dither's grain would otherwise defeat the compression) and writes
// the PNG at the best compression, so the pictures in docs/ stay small. With a window, only that
// part of the picture (in its own pixels) is kept, before the shrink.
//   shrink_png IN.png OUT.png [N [X Y W H]]   (N = 2 by default)
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

int main(int argc, char** argv) {
  const int n = argc >= 4 ? std::atoi(argv[3]) : 2;
  if ((argc != 3 && argc != 4 && argc != 8) || n < 1 || n > 16) {
    std::fprintf(stderr, "usage: shrink_png IN.png OUT.png [N [X Y W H]]\n");
    return 2;
  }
  int w = 0, h = 0, c = 0;
  unsigned char* px = stbi_load(argv[1], &w, &h, &c, 3);
  if (!px) {
    std::fprintf(stderr, "%s: %s\n", argv[1], stbi_failure_reason());
    return 1;
  }
  const int stride = w;
  int x0 = 0, y0 = 0;
  if (argc == 8) {
    x0 = std::atoi(argv[4]), y0 = std::atoi(argv[5]);
    const int cw = std::atoi(argv[6]), ch = std::atoi(argv[7]);
    if (x0 < 0 || y0 < 0 || cw < n || ch < n || x0 + cw > w || y0 + ch > h) {
      std::fprintf(stderr, "%s: the window %d,%d %dx%d does not lie inside the %dx%d picture\n", argv[1], x0, y0, cw, ch, w, h);
      stbi_image_free(px);
      return 2;
    }
    w = cw, h = ch;
  }
  const int ow = w / n, oh = h / n;
  std::vector<unsigned char> out(static_cast<size_t>(ow) * oh * 3);
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x)
      for (int k = 0; k < 3; ++k) {
        int sum = 0;
        for (int dy = 0; dy < n; ++dy)
          for (int dx = 0; dx < n; ++dx) sum += px[(static_cast<size_t>(y0 + n * y + dy) * stride + x0 + n * x + dx) * 3 + k];
        const int v = (sum + n * n / 2) / (n * n);
        out[(static_cast<size_t>(y) * ow + x) * 3 + k] = static_cast<unsigned char>(v < 252 ? (v + 2) / 4 * 4 : 252);
      }
  stbi_image_free(px);
  stbi_write_png_compression_level = 9;
  if (!stbi_write_png(argv[2], ow, oh, 3, out.data(), ow * 3)) {
    std::fprintf(stderr, "%s: could not write\n", argv[2]);
    return 1;
  }
  return 0;
}
