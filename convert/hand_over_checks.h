// The checks of the hand-overs against their files. In the sanitized build
// (VELLORIN_CHECK_HAND_OVERS), each hand-over a stage takes is compared with
// what the road through its file gives for the same records, and a difference
// ends the process with a message that names the hand-over, the file and the
// record: every test then checks the rule of convert/hand_overs.h, not only
// the tests that run both roads. What is in no file (the whole lists, the
// breaks of the lines) is compared as far as the file holds it.
//
// The checks read the files past the tables and the failure handler, on their
// own handles: a file that cannot be opened or read, or that comes short,
// gives the check up quietly, so a run goes on as it would without it. A
// difference found while the hand-over's stamp no longer stands is another
// program's doing, not a broken rule, and is let pass. Elsewhere
// kCheckHandOvers is false and no check runs.
#ifndef VELLORIN_CONVERT_HAND_OVER_CHECKS_H_
#define VELLORIN_CONVERT_HAND_OVER_CHECKS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tables/dbf_format.h"
#include "tables/file_system.h"

namespace vellorin {

#ifdef VELLORIN_CHECK_HAND_OVERS
inline constexpr bool kCheckHandOvers = true;
#else
inline constexpr bool kCheckHandOvers = false;
#endif

class DocumentKeys;
class HandOverStamp;
class LineTags;
class Runtime;
class WholeLists;

// The line table's tags (when `tags` were taken), its values from the
// line file (when `values` were), and the breaks, against data.dbf (and
// data2.txt).
void CheckHandOver(Runtime& rt, const LineTags& lines, bool tags, bool values);
// The document keys against core.dbf's keys.
void CheckHandOver(Runtime& rt, const DocumentKeys& keys);
// Each whole list against the beginning of it that core.dbf's field holds.
void CheckHandOver(Runtime& rt, const WholeLists& lists);

// A hand-over that differs from its file: ends the process with `what`,
// unless `stamp` no longer stands for the file.
void HandOverDiffers(Runtime& rt, const HandOverStamp& stamp, const std::string& what);

// A table file read for a check: its layout from its header, its records
// many at a time. Each call that cannot read what it asks for fails.
class CheckedTable {
 public:
  // False when the file cannot be opened or its header read.
  bool Open(FileSystem& fs, const std::string& name);
  const DbfLayout& layout() const { return layout_; }
  // The whole records the file holds after its header.
  int64_t records() const { return records_; }
  // Record `recno` (from 1), whole; null when it cannot be read.
  const char* Record(int64_t recno);

 private:
  std::unique_ptr<File> file_;
  DbfLayout layout_;
  int64_t records_ = 0;
  std::vector<char> block_;
  int64_t first_ = 0;  // the first record block_ holds
  int64_t held_ = 0;   // and how many
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_HAND_OVER_CHECKS_H_
