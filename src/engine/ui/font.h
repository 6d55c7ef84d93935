#pragma once
// TrueType fonts for UI text, read at run time from Debian's fonts-dejavu-core.
//
// A font that cannot be read logs one error naming the package to install and then measures
// every glyph as empty, so text still lays out (with nothing drawn) and nothing crashes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct GlyphBitmap {
  int width = 0, height = 0;
  int offsetX = 0, offsetY = 0;  // from the pen on the baseline to the top left, pixels (y down)
  std::vector<uint8_t> coverage;  // width * height, 0..255
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Null with `error` filled when the file is missing or not a font.
  static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string* error);
  // A font that measures every glyph as empty (the stand-in for a missing file).
  static std::unique_ptr<Font> Empty();

  bool available() const { return available_; }
  uint32_t id() const { return id_; }  // unique per loaded font, for glyph caches
  // Scale from font units to pixels for an em size in pixels.
  float ScaleForEm(float emPixels) const;
  // Vertical metrics in pixels for a scale.
  float Ascent(float scale) const { return ascent_ * scale; }
  float Descent(float scale) const { return descent_ * scale; }  // negative: below the baseline
  float LineHeight(float scale) const { return (ascent_ - descent_ + lineGap_) * scale; }
  int GlyphIndex(uint32_t codepoint) const;  // 0 (the font's "missing" box) when absent
  float Advance(int glyph, float scale) const;
  float Kerning(int left, int right, float scale) const;
  GlyphBitmap Render(int glyph, float scale) const;

 private:
  Font();
  struct Info;
  std::unique_ptr<Info> info_;
  std::vector<uint8_t> data_;
  bool available_ = false;
  bool hasKerning_ = false;
  uint32_t id_ = 0;
  int ascent_ = 0, descent_ = 0, lineGap_ = 0;
  mutable std::unordered_map<uint32_t, int> glyphIndex_;
};

// The two faces the UI uses, loaded once per process on first use.
class Fonts {
 public:
  static constexpr const char* kDefaultFolder = "/usr/share/fonts/truetype/dejavu";
  static constexpr const char* kRegularFile = "DejaVuSans.ttf";
  static constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";

  static const Font& Regular();
  static const Font& Bold();  // the regular face when the bold file is missing
  // Where the fonts are looked for; changing it drops the loaded faces (tests use it to show
  // the missing-font path).
  static void SetFolder(const std::filesystem::path& folder);
  static const std::filesystem::path& folder();
};

}  // namespace engine
