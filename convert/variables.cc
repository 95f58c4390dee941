// Named memory variables with their owners.
#include "convert/variables.h"

namespace vellorin {

// Names are keyed in upper case, so "abc" and "ABC" are the same variable.
std::string Variables::Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = AsciiUpper(c);
  return key;
}

const Value* Variables::Find(std::string_view name) const {
  auto it = vars_.find(Key(name));
  return it == vars_.end() ? nullptr : &it->second.value;
}

void Variables::Assign(std::string_view name, Value value, int owner) {
  // try_emplace sets the owner only for a new name; an existing entry keeps its owner and takes
  // only the new value.
  auto [it, inserted] = vars_.try_emplace(Key(name), Entry{value, owner});
  if (!inserted) it->second.value = std::move(value);
}

void Variables::ReleaseOwner(int owner) {
  for (auto it = vars_.begin(); it != vars_.end();) {
    // erase gives back the next iterator, which keeps the walk valid while entries are removed.
    it = it->second.owner == owner ? vars_.erase(it) : std::next(it);
  }
}

std::vector<std::pair<std::string, Value>> Variables::All() const {
  std::vector<std::pair<std::string, Value>> out;
  // The map keeps its keys sorted, so the result is in ascending byte order of the upper-case
  // names.
  for (const auto& [name, entry] : vars_) out.emplace_back(name, entry.value);
  return out;
}

}  // namespace vellorin
