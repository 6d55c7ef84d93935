#pragma once
// A content file that the game cannot use: names the file and the JSON path of the field.
#include <stdexcept>
#include <string>

namespace engine {

class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string path, std::string message)
      : std::runtime_error(file + ": " + (path.empty() ? "" : path + ": ") + message),
        file_(std::move(file)), path_(std::move(path)), message_(std::move(message)) {}
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }   // JSON pointer style: /rooms/3/variants
  const std::string& message() const { return message_; }

 private:
  std::string file_, path_, message_;
};

}  // namespace engine
