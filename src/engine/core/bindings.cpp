/*
 * Keeps operations in a map sorted by name and turns the outcome of a call into a BindingResult,
 * so what an invoker throws does not reach the caller.
 */
#include "engine/core/bindings.h"

#include "engine/core/log.h"

namespace engine {

// Adding a name again replaces its earlier invoker.
void Bindings::AddRaw(const std::string& name, size_t arity, Invoker invoker) {
  entries_[name] = Entry{arity, std::move(invoker)};
}

void Bindings::Remove(const std::string& name) { entries_.erase(name); }

void Bindings::RemovePrefix(const std::string& prefix) {
  // With the dot included, removing "UI" leaves "UIManager.OpenUI" alone. Names sharing a prefix
  // are adjacent, so the scan ends at the first mismatch.
  const std::string p = prefix + ".";
  for (auto it = entries_.lower_bound(p); it != entries_.end() && it->first.compare(0, p.size(), p) == 0;)
    it = entries_.erase(it);
}

BindingResult Bindings::Call(const std::string& name, const std::vector<nlohmann::json>& args) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return {false, "no operation named " + name, {}};
  try {
    return it->second.invoker(args);
  } catch (const BadCall& e) {
    return {false, name + ": " + e.what(), {}};
  } catch (...) {
    Log::UnhandledException("operation " + name);
    return {false, name + " threw: " + Log::Describe(std::current_exception()), {}, true};
  }
}

std::vector<std::string> Bindings::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : entries_) out.push_back(k);
  return out;
}

}  // namespace engine
