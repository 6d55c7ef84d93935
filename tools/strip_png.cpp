// Lays frames of one size side by side into one PNG: an animation strip for the docs, or with
// --columns a contact sheet that starts a new row after every N frames (a short last row is
// left black).
//   strip_png [--columns N] OUT.png IN1.png IN2.png ...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

int main(int argc, char** argv) {
  int first = 1, columns = 0;
  if (argc > 2 && std::strcmp(argv[1], "--columns") == 0) {
    columns = std::atoi(argv[2]);
    first = 3;
    if (columns < 1) {
      std::fprintf(stderr, "strip_png: --columns takes a whole number from 1, got %s\n", argv[2]);
      return 2;
    }
  }
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: strip_png [--columns N] OUT.png IN.png...\n");
    return 2;
  }
  const char* outPath = argv[first];
  const int frames = argc - first - 1;
  if (columns == 0 || columns > frames) columns = frames;
  const int rows = (frames + columns - 1) / columns;
  int w = 0, h = 0;
  std::vector<unsigned char> out;
  for (int f = 0; f < frames; ++f) {
    const char* path = argv[first + 1 + f];
    int fw = 0, fh = 0, channels = 0;
    unsigned char* px = stbi_load(path, &fw, &fh, &channels, 3);
    if (!px) {
      std::fprintf(stderr, "strip_png: cannot read %s\n", path);
      return 1;
    }
    if (f == 0) {
      w = fw, h = fh;
      out.assign(static_cast<size_t>(w) * columns * h * rows * 3, 0);
    } else if (fw != w || fh != h) {
      std::fprintf(stderr, "strip_png: %s is %dx%d, the first frame %dx%d\n", path, fw, fh, w, h);
      stbi_image_free(px);
      return 1;
    }
    const size_t rowBytes = static_cast<size_t>(w) * columns * 3;
    const size_t top = static_cast<size_t>(f / columns) * h, left = static_cast<size_t>(f % columns) * w * 3;
    for (int y = 0; y < h; ++y)
      std::memcpy(&out[(top + y) * rowBytes + left], px + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
    stbi_image_free(px);
  }
  stbi_write_png_compression_level = 9;
  return stbi_write_png(outPath, w * columns, h * rows, 3, out.data(), w * columns * 3) ? 0 : 1;
}
