// The failure record that an operation hands to the one failure handler of
// the run, and the answers it gets back. Operations never report a failure
// to their caller: they raise it, act on the answer (try again, or give up
// in their own defined way) and go on. "Quit" never returns: the sink
// unwinds the process.
#ifndef VELLORIN_TABLES_FAILURE_H_
#define VELLORIN_TABLES_FAILURE_H_

#include <string>

namespace vellorin {

// Generic codes; each selects the description of the message.
enum GenericCode {
  kZeroDivisor = 5,
  kNoVariable = 14,
  kCreateError = 20,
  kOpenError = 21,
  kReadError = 23,
  kWriteError = 24,
  kEraseError = 25,
  kCorruption = 32,
  kDataType = 33,
  kDataWidth = 34,
  kNotInUse = 35,
};

// The description for a generic code ("Open error", ...).
const char* DescribeGeneric(int generic_code);

struct Failure {
  // "DBFNTX", "DBCMD", "SDF", "DELIM", "TERM", "FILE" (plain files), "BASE"
  std::string subsystem;
  int generic_code = 0;
  int code = 0;              // the facility's own code
  std::string file_name;     // as the operation built it, may be empty
  std::string operation;     // a name or operator when no file is concerned
  int platform_code = 0;     // 0 when there is none
  bool can_retry = false;
  bool can_default = false;
  bool can_substitute = false;
  // The named operation the failure arose in ("DBUSEAREA"), shown as the
  // innermost "Called from" line; empty when there is none.
  std::string inner_operation;
};

enum class Answer { kRetry, kDefault, kSubstitute };

class FailureSink {
 public:
  virtual ~FailureSink() = default;
  // Returns the user's answer; never returns for "Quit".
  virtual Answer Raise(const Failure& failure) = 0;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_FAILURE_H_
