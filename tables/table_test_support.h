// Test helpers for the table facility: a temporary directory, a failure
// sink that records every failure and answers from a script, and a fixture
// that bundles them with the real file system and a fixed clock.
#ifndef VELLORIN_TABLES_TABLE_TEST_SUPPORT_H_
#define VELLORIN_TABLES_TABLE_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tables/failure.h"
#include "tables/file_system.h"
#include "tables/table_env.h"
#include "tests/support/temp_dir.h"

namespace vellorin {

// Answers like the run's handler does for a held table (Default, silently),
// otherwise the next scripted answer, Default when the script is empty.
class RecordingSink : public FailureSink {
 public:
  Answer Raise(const Failure& failure) override {
    raised.push_back(failure);
    if (on_raise) on_raise(failure);
    if (failure.generic_code == kOpenError && failure.platform_code == kHeld &&
        failure.can_default) {
      return Answer::kDefault;
    }
    if (script.empty()) return Answer::kDefault;
    Answer a = script.front();
    script.pop_front();
    return a;
  }

  std::vector<Failure> raised;
  std::deque<Answer> script;
  std::function<void(const Failure&)> on_raise;
};

class TableTest : public ::testing::Test {
 protected:
  // The bytes of a file in the directory ("" when it is missing).
  std::string Bytes(const std::string& name) const {
    std::ifstream in(dir_.path() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_.path() + "/" + name, std::ios::binary) << bytes;
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(dir_.path() + "/" + name);
  }

  TempDir dir_;
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem(dir_.path());
  FixedClock clock_{Date{2024, 3, 5}};
  RecordingSink sink_;
  TableEnv env_{*fs_, clock_, sink_};
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_TABLE_TEST_SUPPORT_H_
