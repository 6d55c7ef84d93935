// Lays frames of one size side by side into one PNG: an animation strip for the docs.
//   strip_png OUT.png IN1.png IN2.png ...
#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

// Decodes the frames one at a time into a single strip buffer, which the first frame sizes and the
// later ones must match. The PNG is written only once every frame has been copied, so a bad input
// ends the run with no output written.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: strip_png OUT.png IN.png...\n");
    return 2;
  }
  int w = 0, h = 0;
  std::vector<unsigned char> out;
  const int frames = argc - 2;
  for (int f = 0; f < frames; ++f) {
    int fw = 0, fh = 0, channels = 0;
    // The final 3 forces RGB whatever the file holds, which the 3-byte pixel arithmetic below
    // relies on.
    unsigned char* px = stbi_load(argv[2 + f], &fw, &fh, &channels, 3);
    if (!px) {
      std::fprintf(stderr, "strip_png: cannot read %s\n", argv[2 + f]);
      return 1;
    }
    if (f == 0) {
      w = fw, h = fh;
      out.assign(static_cast<size_t>(w) * frames * h * 3, 0);
    } else if (fw != w || fh != h) {
      std::fprintf(stderr, "strip_png: %s is %dx%d, the first frame %dx%d\n", argv[2 + f], fw, fh, w, h);
      return 1;
    }
    // A strip row spans all frames, and x counts bytes, not pixels: with w = 100 and 3 frames, row
    // 2 of frame 1 starts at pixel 2 * 300 + 100 = 700, byte 2100.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x) out[(static_cast<size_t>(y) * w * frames + f * w) * 3 + x] = px[(static_cast<size_t>(y) * w) * 3 + x];
    stbi_image_free(px);
  }
  stbi_write_png_compression_level = 9;
  // stbi_write_png returns 0 on failure, hence the inversion into an exit code.
  return stbi_write_png(argv[1], w * frames, h, 3, out.data(), w * frames * 3) ? 0 : 1;
}
