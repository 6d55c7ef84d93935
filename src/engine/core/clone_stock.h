#pragma once
// Copies of templates made ahead of need. Cloning a room of a couple of hundred nodes is a large
// part of what a change of room costs the frame it happens on; with a copy in stock that frame
// only places and wakes it, and the copying is done a little at a time on the frames after. A
// stocked copy is the same as a fresh clone: templates never change once loaded, and a copy
// outside the scene has nothing awake and holds no scene state.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"

namespace engine {

class CloneStock {
 public:
  using Template = std::shared_ptr<const Node>;

  CloneStock() = default;
  // A copy (as when the component holding a stock is cloned from a template) starts empty:
  // ready copies belong to one owner.
  CloneStock(const CloneStock&) {}
  CloneStock& operator=(const CloneStock&) = delete;

  // From now on keeps at least `count` copies of `source` ready (asking again raises the count,
  // never lowers it); the stock holds on to the template meanwhile.
  void Want(const Template& source, int count);
  // Forgets every template and drops its copies.
  void Clear();
  // A ready copy of `source`, or a fresh clone when none is ready (or it was never wanted).
  std::unique_ptr<Node> Take(const Node& source);
  // Makes missing copies until `budgetSeconds` of wall time have gone, at least one when any is
  // missing; returns how many it made.
  int Refill(double budgetSeconds);

  size_t missing() const { return missing_; }
  size_t ready() const;
  struct Stats {
    size_t taken = 0;      // copies handed out from stock
    size_t clonedNow = 0;  // copies Take had to clone on the spot
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Entry {
    Template source;
    int wanted = 0;
    std::vector<std::unique_ptr<Node>> ready;
  };
  std::vector<Entry> entries_;
  std::unordered_map<const Node*, size_t> index_;
  size_t next_ = 0;     // where Refill goes on, so every template gets its turn
  size_t missing_ = 0;  // copies wanted and not ready, asked every frame
  Stats stats_;
};

}  // namespace engine
