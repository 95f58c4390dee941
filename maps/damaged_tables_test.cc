// Whole runs whose conversion is skipped, so the journal maps work on the
// tables an earlier run left, one of which has lost a field.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "maps/program.h"
#include "tests/support/end_checks.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

const std::string kSample = std::string(VELLORIN_SOURCE_DIR) + "/examples/data.txt";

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

// The sample converted, the threshold 0.1: the tables a later run finds.
RunEnd Convert(const TempDir& dir) {
  std::filesystem::copy_file(kSample, dir.File("data.txt"));
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem(dir.path());
  FixedClock clock(Date{2026, 12, 12});
  MemoryDisplay display;
  KeysWithAction keys("k.1kk", 0, nullptr);
  RunEnd r;
  r.code = RunProgram(display, keys, *fs, clock, [&](std::string_view t) { r.error += t; });
  return r;
}

// A run in which data.txt is there for MAIN and gone when the conversion
// looks for it; "n" there skips the conversion.
RunEnd RunOnTablesLeft(const TempDir& dir) {
  std::filesystem::copy_file(kSample, dir.File("data.txt"),
                             std::filesystem::copy_options::overwrite_existing);
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem(dir.path());
  FixedClock clock(Date{2026, 12, 12});
  MemoryDisplay display;
  // MAIN's introduction, the threshold, the conversion's introduction,
  // the answer to its question for data.txt.
  KeysWithAction keys("k.1kn", 3, [&] { std::filesystem::remove(dir.File("data.txt")); });
  RunEnd r;
  r.code = RunProgram(display, keys, *fs, clock, [&](std::string_view t) { r.error += t; });
  return r;
}

// Renames the field `field` of a table file to "XX".
void DamageField(const TempDir& dir, const std::string& table, const std::string& field) {
  std::string bytes = dir.Read(table);
  std::string name(11, '\0');
  name.replace(0, field.size(), field);
  for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0D'; at += 32) {
    if (bytes.compare(at, 11, name) == 0) {
      bytes.replace(at, 11, std::string("XX") + std::string(9, '\0'));
      dir.Write(table, bytes);
      return;
    }
  }
  FAIL() << table << " has no field " << field;
}

// The field is read by name as the maps begin to work on its table: the
// failure of an unknown name is the one message, raised before a record
// is read through it, and nothing is built from that table.
TEST(DamagedTables, AFieldMissingFromATableLeftByAnEarlierRunIsAnUnknownName) {
  const struct {
    const char* table;
    const char* field;
  } kCases[] = {
      {"cr.dbf", "NR"},  // read for the journal numbering, and the key of nr2.ntx
      {"cr.dbf", "JOURNALCR"},
      {"core.dbf", "NR"},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    const RunEnd first = Convert(dir);
    ASSERT_EQ(first.code, 0) << first.error;
    DamageField(dir, c.table, c.field);
    std::filesystem::remove(dir.File("words.dbf"));
    const RunEnd r = RunOnTablesLeft(dir);
    const std::string want = "\r\nError BASE/1003  Variable does not exist: " +
                             std::string(c.field) + "\r\nCalled from ";
    EXPECT_EQ(r.code, 1) << c.table << " " << c.field;
    EXPECT_EQ(Messages(r.error), 1) << r.error;
    EXPECT_EQ(r.error.rfind(want, 0), 0u) << c.table << " " << c.field << ": " << r.error;
    if (dir.Has("words.dbf")) {
      EXPECT_EQ(ReadDbfCounts(dir.File("words.dbf")).whole_records, 0u)
          << c.table << " " << c.field << ": journals numbered from a missing field";
    }
  }
}

}  // namespace
}  // namespace vellorin
