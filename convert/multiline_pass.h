// The multi-line pass: core's fields that run over continuation lines, and
// the tables au, af and em, one record per author, full name and e-mail.
#ifndef VELLORIN_CONVERT_MULTILINE_PASS_H_
#define VELLORIN_CONVERT_MULTILINE_PASS_H_

#include "convert/runtime.h"

namespace vellorin {

// Ends with a clear-all and a clear-memory of its own.
void RunMultiLinePass(Runtime& rt);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_MULTILINE_PASS_H_
