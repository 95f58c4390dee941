// Memory variables: named values created by assignment, owned by the
// procedure activation that was running, seen and changed by name by every
// procedure it calls, released when the owner returns, by clear-memory or
// by a restore from the memory file. GETLIST, the pending input fields,
// belongs to no procedure and is never released. Names match without
// regard to the case of A-Z.
#ifndef VELLORIN_CONVERT_VARIABLES_H_
#define VELLORIN_CONVERT_VARIABLES_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/text_rules.h"

namespace vellorin {

class Variables {
 public:
  // The value of a variable, or nullptr when none has that name.
  const Value* Find(std::string_view name) const;
  // Replaces an existing variable's value, whoever owns it; otherwise
  // creates the variable for `owner`.
  void Assign(std::string_view name, Value value, int owner);
  // Releases the variables owned by one activation.
  void ReleaseOwner(int owner);
  // Releases every variable (GETLIST is kept apart and survives).
  void ClearMemory() { vars_.clear(); }
  // Every variable, by upper-case name in ascending byte order.
  std::vector<std::pair<std::string, Value>> All() const;

  // GETLIST: the number of pending input fields.
  int getlist() const { return getlist_; }
  void set_getlist(int n) { getlist_ = n; }

  static std::string Key(std::string_view name);

 private:
  struct Entry {
    Value value;
    int owner;
  };
  std::map<std::string, Entry> vars_;
  int getlist_ = 0;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_VARIABLES_H_
