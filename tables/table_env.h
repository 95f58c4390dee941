// What every table operation needs from outside: the file system, the
// clock for header dates and the one failure handler of the run. Also the
// field definition that creation takes, and the failure records that the
// table facility raises.
#ifndef VELLORIN_TABLES_TABLE_ENV_H_
#define VELLORIN_TABLES_TABLE_ENV_H_

#include <string>

#include "tables/clock.h"
#include "tables/failure.h"
#include "tables/file_system.h"

namespace vellorin {

struct TableEnv {
  FileSystem& fs;
  Clock& clock;
  FailureSink& sink;
};

// One field of a table: type 'C', 'N' or 'M'; decimals only count for N.
struct FieldDef {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

// A failure of a file, naming it: a table, memo or index file ("DBFNTX"),
// a channel ("TERM"), the memory file ("BASE"), a plain file ("FILE").
inline Failure FileFailure(const char* subsystem, int code, int generic,
                           std::string file, int platform, bool can_retry,
                           bool can_default, std::string inner = {}) {
  Failure f;
  f.subsystem = subsystem;
  f.code = code;
  f.generic_code = generic;
  f.file_name = std::move(file);
  f.platform_code = platform;
  f.can_retry = can_retry;
  f.can_default = can_default;
  f.inner_operation = std::move(inner);
  return f;
}

// A failure that names an operation, a field or an alias instead of a file.
inline Failure NamedFailure(const char* subsystem, int code, int generic,
                            std::string name, bool can_retry,
                            bool can_default) {
  Failure f;
  f.subsystem = subsystem;
  f.code = code;
  f.generic_code = generic;
  f.operation = std::move(name);
  f.can_retry = can_retry;
  f.can_default = can_default;
  return f;
}

}  // namespace vellorin

#endif  // VELLORIN_TABLES_TABLE_ENV_H_
