#pragma once
// Hand-built scenes for tests, laid out by the same paths the game looks up.
#include <string>

#include "engine/core/node.h"

namespace testing_support {

// The node at `path` below `parent` ("A/B/C"), creating each part that is missing.
inline engine::Node* NodeAt(engine::Node* parent, const std::string& path) {
  engine::Node* n = parent;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    engine::Node* next = n->FindChild(part);
    n = next ? next : n->CreateChild(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return n;
}

}  // namespace testing_support
