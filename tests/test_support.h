#pragma once
#include <filesystem>
#include <string>

namespace testing_support {
// A fresh, empty folder under the system's temporary folder.
std::filesystem::path TempDir(const std::string& tag);
}  // namespace testing_support
