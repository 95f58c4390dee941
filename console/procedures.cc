// Formats the procedure chain for the standard error stream.
#include "console/procedures.h"

namespace vellorin {

// Walks frames_ from back to front: MAIN at 3 then SUB at 9 give "SUB (9)" on the heading's line,
// then "MAIN (3)".
std::string ProcedureStack::CancelTrace() const {
  std::string out = "\r\nCancelled at: ";
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    out += it->name + " (" + std::to_string(it->line) + ")\r\n";
  }
  return out;
}

std::string ProcedureStack::CalledFromTrace(const std::string& inner_operation) const {
  std::string out;
  // An empty inner_operation adds nothing; each entry starts with CR LF, so the text ends with two
  // spaces.
  if (!inner_operation.empty()) out += "\r\nCalled from " + inner_operation + "(0)  ";
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
    out += "\r\nCalled from " + it->name + "(" + std::to_string(it->line) + ")  ";
  }
  return out;
}

}  // namespace vellorin
