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
  kGenericArgument = 1,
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
  // Table failures outside the handler's own list.
  kGenericNotIndexed = 36,
  kGenericAliasInUse = 37,
};

// The facilities' own codes, the number after the subsystem in "Error
// DBFNTX/1001". A number means one kind of failure within its subsystem;
// the file facilities ("DBFNTX", "SDF", "DELIM", "FILE") share theirs.
//
// Files: tables, memo and index files, the text of a transfer, plain files.
inline constexpr int kCodeOpen = 1001;
inline constexpr int kCodeMemoOpen = 1002;
inline constexpr int kCodeCreate = 1004;
inline constexpr int kCodeMemoCreate = 1005;
inline constexpr int kCodeIndexCreate = 1006;
inline constexpr int kCodeRead = 1010;
inline constexpr int kCodeWrite = 1011;
inline constexpr int kCodeCorrupt = 1012;
inline constexpr int kCodeErase = 1013;
inline constexpr int kCodeDataType = 1020;
inline constexpr int kCodeDataWidth = 1021;
inline constexpr int kCodeNotIndexed = 1201;
// "DBCMD": table operations.
inline constexpr int kCodeAliasInUse = 1011;
inline constexpr int kCodeArgument = 1014;
inline constexpr int kCodeNotInUse = 2001;
// "BASE": names, arithmetic and the memory file.
inline constexpr int kCodeNoVariable = 1003;
inline constexpr int kCodeZeroDivisor = 1340;
inline constexpr int kCodeMemoryOpen = 2005;
inline constexpr int kCodeMemoryCreate = 2006;
// "TERM": the channel files.
inline constexpr int kCodeAlternateFile = 2013;
inline constexpr int kCodePrintFile = 2014;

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
