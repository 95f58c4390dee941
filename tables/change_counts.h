// A file system that wraps another and counts, for each file name, the
// changes made through it: every write, truncation, creation and removal
// of that file, done or only attempted (a failed write may have changed
// the file all the same), and every rename to or from that name. A file
// that is open while a rename moves it counts its later writes under its
// new name, as the file is known from then on. What a stage hands a later
// one in memory stands for a file while the file's count stays what it
// was when the hand-over was made; any change in between shows in the
// count. Changes that other processes make are not counted: the file's
// mark (file_system.h), which this passes on, shows those.
#ifndef VELLORIN_TABLES_CHANGE_COUNTS_H_
#define VELLORIN_TABLES_CHANGE_COUNTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tables/file_system.h"

namespace vellorin {

class ChangeCountingFileSystem : public FileSystem {
 public:
  explicit ChangeCountingFileSystem(FileSystem& base) : base_(base) {}
  ChangeCountingFileSystem(const ChangeCountingFileSystem&) = delete;
  ChangeCountingFileSystem& operator=(const ChangeCountingFileSystem&) = delete;

  // The changes made to the file of that name so far, its letter case
  // aside; 0 for a file never changed here.
  uint64_t Changes(std::string_view name) const;

 private:
  int DoOpen(const std::string& name, bool writable, bool exclusive,
             std::unique_ptr<File>* out) override;
  int DoCreate(const std::string& name, bool exclusive, std::unique_ptr<File>* out) override;
  bool DoExists(const std::string& pattern) override { return base_.Exists(pattern); }
  int DoRemove(const std::string& name) override;
  int DoMark(const std::string& name, FileMark* mark) override { return base_.Mark(name, mark); }
  int DoRename(const std::string& from, const std::string& to) override;

  // The counter of a name: a file holds on to its own, so that a write
  // costs one increment and no look-up.
  uint64_t* Counter(const std::string& name);
  // Gives the counter of each of two names (lower case) to the other.
  void SwapCounters(const std::string& a, const std::string& b);

  struct Named {
    std::string name;  // lower case
    uint64_t changes = 0;
  };

  FileSystem& base_;
  // The names met so far and their counts. A run's file names are few and
  // short: kept here in place, they take nothing from the heap while the
  // run's large tables come and go, and leave where those are placed as
  // it was. Names past the place go to the map; neither moves a counter.
  std::array<Named, 128> named_;
  size_t used_ = 0;
  std::map<std::string, uint64_t> more_;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_CHANGE_COUNTS_H_
