// Descriptions of the generic failure codes.
#include "tables/failure.h"

namespace vellorin {

// Returns the fixed description for each generic code by its value, not its position in the enum:
// kGenericArgument is 1, and kZeroDivisor is 5.
const char* DescribeGeneric(int generic_code) {
  switch (generic_code) {
    case kZeroDivisor: return "Zero divisor";
    case kNoVariable: return "Variable does not exist";
    case kCreateError: return "Create error";
    case kOpenError: return "Open error";
    case kReadError: return "Read error";
    case kWriteError: return "Write error";
    case kEraseError: return "Erase error";
    case kCorruption: return "Corruption detected";
    case kDataType: return "Data type error";
    case kDataWidth: return "Data width error";
    case kNotInUse: return "Workarea not in use";
    case kGenericArgument: return "Argument error";
    case kGenericNotIndexed: return "Workarea not indexed";
    case kGenericAliasInUse: return "Alias already in use";
  }
  // Any other value, including 0 (a Failure's default generic_code), gives an empty string, not a
  // null pointer.
  return "";
}

}  // namespace vellorin
