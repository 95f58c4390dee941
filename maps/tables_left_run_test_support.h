// Test support: whole runs whose conversion is skipped ("n" at its check
// for data.txt), so the journal maps work on the tables in a folder.
#ifndef VELLORIN_MAPS_TABLES_LEFT_RUN_TEST_SUPPORT_H_
#define VELLORIN_MAPS_TABLES_LEFT_RUN_TEST_SUPPORT_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "maps/program.h"
#include "tests/support/fixture.h"

namespace vellorin {

inline const std::string kSampleExport = std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt";

// Keys given only when the program waits for one; `at_key` runs just
// before key number `when` (from 0) is given. No keys left: the end of
// input, which answers an error box with "Quit".
class KeysWithAction : public KeyInput {
 public:
  KeysWithAction(std::string keys, size_t when, std::function<void()> at_key)
      : keys_(std::move(keys)), when_(when), at_key_(std::move(at_key)) {}
  std::optional<int> Read(bool wait) override {
    if (!wait) return std::nullopt;
    if (next_ == when_ && at_key_) std::exchange(at_key_, nullptr)();
    if (next_ >= keys_.size()) return kKeyEof;
    return static_cast<unsigned char>(keys_[next_++]);
  }

 private:
  std::string keys_;
  size_t next_ = 0;
  size_t when_;
  std::function<void()> at_key_;
};

struct RunEnd {
  int code = -1;
  std::string error;
};

// A whole run in `dir` with `keys`, `at_key` as above.
inline RunEnd RunWithKeys(const TempDir& dir, KeysWithAction& keys) {
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem(dir.path());
  FixedClock clock(Date{2026, 12, 12});
  MemoryDisplay display;
  RunEnd r;
  r.code = RunProgram(display, keys, *fs, clock, [&](std::string_view t) { r.error += t; });
  return r;
}

// A run in which data.txt (the sample) is there for MAIN and gone when the
// conversion looks for it; "n" there skips the conversion. The keys:
// MAIN's introduction, the threshold, the conversion's introduction, the
// answer to its question for data.txt; by default none is left for
// whatever comes after.
inline RunEnd RunOnTablesLeft(const TempDir& dir, const std::string& script = "k.1kn") {
  std::filesystem::copy_file(kSampleExport, dir.File("data.txt"),
                             std::filesystem::copy_options::overwrite_existing);
  KeysWithAction keys(script, 3, [&] { std::filesystem::remove(dir.File("data.txt")); });
  return RunWithKeys(dir, keys);
}

}  // namespace vellorin

#endif  // VELLORIN_MAPS_TABLES_LEFT_RUN_TEST_SUPPORT_H_
