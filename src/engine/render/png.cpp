/*
 * Writes four-channel pixels as a PNG after checking that the buffer covers the stated size.
 */
#include "engine/render/png.h"

#include <stb_image_write.h>

namespace engine {

bool WritePng(const std::filesystem::path& file, const Bitmap& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    if (error) *error = "empty image";
    return false;
  }
  std::error_code ec;
  // The error code is not read: if the folder could not be made, the write below fails and reports
  // it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace engine
