// Every file a run leaves, byte for byte: the built program is run on the
// bundled sample, on synthetic exports (a normal end at two thresholds, one
// in UTF-8 that links authors to addresses, and the early end past 1024
// journals) and, where they are at hand, on the real exports, and a
// fingerprint of each output is held against the one recorded in
// tests/fingerprints/. A change that moves a single byte of any table,
// memo, index or text file shows here, so work on how the outputs are made
// (speed, memory) can prove that what they hold is unchanged.
//
// Each run is made a second time in this process, with the same keys and
// the same streams, declining what stages hand over in memory
// (convert/hand_overs.h): every stage then reads its files, and that road
// must give the same fingerprints.
//
// The date in a table's header (bytes 1-3) is left out of its fingerprint.
// After a deliberate change of the outputs, record them anew with
//   VELLORIN_RECORD_FINGERPRINTS=1 build/tests_tests --gtest_filter='OutputFingerprints.*'
// and say in the commit why they changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/display.h"
#include "maps/program.h"
#include "tests/support/fixture.h"
#include "tests/support/shell.h"
#include "tests/support/synthetic_export.h"

namespace vellorin {
namespace {

const std::string kBinary = VELLORIN_BINARY;
const std::string kSource = VELLORIN_SOURCE_DIR;
const std::string kRecorded = kSource + "/tests/fingerprints";

// Keys through a pipe: the introduction, the threshold, the conversion's
// introduction, and one key for whatever ends the maps.
constexpr const char* kTenth = "k.1kd";
constexpr const char* kZero = "k\\rkd";

// FNV-1a, 64 bits: a change of any byte changes it.
uint64_t Fingerprint(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// "name size fingerprint" for every file the run left, in name order, then
// the exit code and the standard error stream's fingerprint.
std::string Describe(const TempDir& dir, int exit_code) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "data.txt" && name != ".stderr") names.insert(name);
  }
  std::ostringstream out;
  for (const std::string& name : names) {
    std::string bytes = ReadAll(dir.File(name));
    if (name.ends_with(".dbf") && bytes.size() >= 4) bytes.replace(1, 3, "\0\0\0", 3);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fingerprint(bytes)));
    out << name << ' ' << bytes.size() << ' ' << hex << '\n';
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(Fingerprint(dir.Read(".stderr"))));
  out << "exit " << exit_code << " stderr " << hex << '\n';
  return out.str();
}

int Run(const TempDir& dir, const char* keys) {
  int status = 0;
  Shell("cd '" + dir.path() + "' && printf '" + keys + "' | '" + kBinary +
            "' >/dev/null 2>.stderr",
        &status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The run of Run() in this process, every hand-over declined: the keys
// from a file (as printf gives them), the screen to /dev/null, the error
// text into .stderr.
int RunDeclined(const TempDir& dir, const char* keys) {
  std::string bytes = keys;
  for (size_t at = bytes.find("\\r"); at != std::string::npos; at = bytes.find("\\r", at)) {
    bytes.replace(at, 2, "\r");
  }
  TempDir key_dir;
  key_dir.Write("keys", bytes);
  const int in = ::open(key_dir.File("keys").c_str(), O_RDONLY);
  const int out = ::open("/dev/null", O_WRONLY);
  EXPECT_GE(in, 0);
  EXPECT_GE(out, 0);
  std::string error;
  int code = -1;
  {
    std::unique_ptr<Display> display = NewStreamDisplay(out);
    std::unique_ptr<KeyInput> key_input = NewStreamKeys(in);
    std::unique_ptr<FileSystem> fs = NewPosixFileSystem(dir.path());
    SystemClock clock;
    code = RunProgram(*display, *key_input, *fs, clock,
                      [&error](std::string_view text) { error.append(text); },
                      {.decline_hand_overs = true});
  }
  ::close(in);
  ::close(out);
  dir.Write(".stderr", error);
  return code;
}

// Runs the export both ways and holds what each leaves against the
// recorded case, or records the built program's when asked to.
void Check(const std::string& name, const std::string& export_bytes, const char* keys) {
  TempDir dir;
  dir.Write("data.txt", export_bytes);
  const std::string got = Describe(dir, Run(dir, keys));
  const std::string file = kRecorded + "/" + name + ".txt";
  if (std::getenv("VELLORIN_RECORD_FINGERPRINTS") != nullptr) {
    std::filesystem::create_directories(kRecorded);
    std::ofstream(file, std::ios::binary) << got;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(file)) << "nothing recorded for " << name;
  const std::string recorded = ReadAll(file);
  EXPECT_EQ(got, recorded) << name;
  TempDir declined;
  declined.Write("data.txt", export_bytes);
  EXPECT_EQ(Describe(declined, RunDeclined(declined, keys)), recorded)
      << name << ", the hand-overs declined";
}

TEST(OutputFingerprints, BundledSample) {
  const std::string sample = ReadAll(kSource + "/examples/data.txt");
  Check("sample-tenth", sample, kTenth);
  Check("sample-zero", sample, kZero);
}

TEST(OutputFingerprints, SyntheticExports) {
  Check("synthetic-crlf-tenth", SyntheticExport({.records = 600, .seed = 11}), kTenth);
  Check("synthetic-lf-zero", SyntheticExport({.records = 600, .seed = 12, .lf = true}), kZero);
  // Accented names and addresses, and author groups that fill csau.
  Check("synthetic-utf8-tenth", SyntheticExport({.records = 600, .seed = 14, .utf8 = true}),
        kTenth);
  // Every journal cited twice is kept at 0: past 1024 the run ends early.
  Check("synthetic-too-many-journals",
        SyntheticExport({.records = 1500, .seed = 13, .journals = 4000}), kZero);
}

TEST(OutputFingerprints, RealExports) {
  const std::string root = kSource + "/../shared/testdata/real";
  int ran = 0;
  for (const char* folder :
       {"tr-metaknowledge-many500", "cl-crlf-traffic856", "cl-concat950-nocr"}) {
    const std::string file = root + "/" + folder + "/data.txt";
    if (!std::filesystem::exists(file)) continue;
    ++ran;
    const std::string bytes = ReadAll(file);
    Check(std::string("real-") + folder + "-tenth", bytes, kTenth);
    Check(std::string("real-") + folder + "-zero", bytes, kZero);
  }
  if (ran == 0) GTEST_SKIP() << "no real exports under " << root;
}

}  // namespace
}  // namespace vellorin
