/*
 * Keeps a map from names to raw pointers it does not own, and answers each field query by having
 * the target list its fields anew.
 */
#include "engine/core/inspection.h"

namespace engine {

const InspectedField* FieldList::Find(const std::string& name) const {
  for (auto& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

void Inspection::Register(const std::string& name, Inspectable* target) { targets_[name] = target; }

// Erases only while the name still maps to this target, so unregistering an object whose name was
// taken over leaves the newer entry alone.
void Inspection::Unregister(const std::string& name, Inspectable* target) {
  auto it = targets_.find(name);
  if (it != targets_.end() && it->second == target) targets_.erase(it);
}

Inspectable* Inspection::Find(const std::string& name) const {
  auto it = targets_.find(name);
  return it == targets_.end() ? nullptr : it->second;
}

std::vector<std::string> Inspection::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : targets_) out.push_back(k);
  return out;
}

FieldList Inspection::Fields(const std::string& name) const {
  FieldList list;
  if (auto* t = Find(name)) t->Inspect(list);
  return list;
}

}  // namespace engine
