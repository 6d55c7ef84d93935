/*
 * Want records how many copies a template should have, Take hands them out and Refill replaces
 * them a few at a time. index_ maps a template's address to its place in entries_; places stay
 * valid because entries leave only through Clear, and addresses because each entry shares
 * ownership of its template.
 */
#include "engine/core/clone_stock.h"

#include <chrono>

namespace engine {

void CloneStock::Want(const Template& source, int count) {
  if (!source || count <= 0) return;
  auto [it, added] = index_.try_emplace(source.get(), entries_.size());
  if (added) entries_.push_back(Entry{source, 0, {}});
  Entry& e = entries_[it->second];
  if (count <= e.wanted) return;
  // Only the increase is added: raising a wish from 2 to 5 adds 3.
  missing_ += static_cast<size_t>(count - e.wanted);
  e.wanted = count;
}

void CloneStock::Clear() {
  entries_.clear();
  index_.clear();
  next_ = 0;
  missing_ = 0;
}

std::unique_ptr<Node> CloneStock::Take(const Node& source) {
  if (auto it = index_.find(&source); it != index_.end()) {
    auto& ready = entries_[it->second].ready;
    if (!ready.empty()) {
      auto copy = std::move(ready.back());
      ready.pop_back();
      // The copy handed out leaves a gap for Refill to fill.
      ++missing_;
      ++stats_.taken;
      return copy;
    }
  }
  ++stats_.clonedNow;
  return source.CloneTree();
}

int CloneStock::Refill(double budgetSeconds) {
  if (entries_.empty()) return 0;
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budgetSeconds));
  int made = 0;
  // One copy per template in turn, so a template just emptied does not wait behind the rest.
  for (size_t looked = 0; looked < entries_.size();) {
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    if (static_cast<int>(e.ready.size()) >= e.wanted) {
      // Counts full entries in a row; a whole round of them ends the loop, and making a copy
      // restarts the count.
      ++looked;
      continue;
    }
    e.ready.push_back(e.source->CloneTree());
    --missing_;
    ++made;
    looked = 0;
    // Checked after a copy is made, so even a zero budget yields one.
    if (Clock::now() >= until) break;
  }
  return made;
}

size_t CloneStock::ready() const {
  size_t n = 0;
  for (auto& e : entries_) n += e.ready.size();
  return n;
}

}  // namespace engine
