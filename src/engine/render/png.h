#pragma once
// PNG files of images (screenshots), through stb_image_write.
#include <filesystem>
#include <string>

#include "engine/render/texture.h"

namespace engine {

// Creates missing parent folders. False with a reason on failure.
bool WritePng(const std::filesystem::path& file, const Bitmap& image, std::string* error);

}  // namespace engine
