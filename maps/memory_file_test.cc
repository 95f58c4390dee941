// The memory file's bytes, its round trip and its failures; the scope rules
// of memory variables it relies on.
#include "maps/memory_file.h"

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// Each int becomes one byte, so values such as 0xCE or 0x40 can be written just as they stand in
// the file.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

class MemoryFileTest : public ::testing::Test {
 protected:
  RuntimeFixture f;
  Runtime& rt() { return *f.rt; }
};

// 41 bytes. Bytes 0-10 hold VTHRESH and four NULs, in upper case although it was assigned in
// lower. Byte 11 is 0xCE. Byte 16 is width 12 (10 integer places, 1 decimal, the point) and byte
// 17 is 1 decimal. Zeros run to byte 31, then come the eight zero bytes of 0.0 and 0x1A.
TEST_F(MemoryFileTest, ThresholdAloneGivesTheFortyOneByteFile) {
  Runtime::Procedure main(rt(), "MAIN");
  rt().Assign("vthresh", Number::WithForm(0.0, 10, 1));
  SaveMemory(rt(), "temp", "*");
  std::string want = "VTHRESH" + std::string(4, '\0') + Bytes({0xCE, 0, 0, 0, 0, 12, 1}) +
                     std::string(14, '\0') + std::string(8, '\0') + "\x1A";
  EXPECT_EQ(f.dir.Read("temp.mem"), want);
  EXPECT_EQ(want.size(), 41u);
}

// VTHRESH sorts first because 'T' (0x54) is above '1' (0x31). It takes 40 bytes and V1 takes 34
// (header, "y", NUL); the end byte makes 75.
TEST_F(MemoryFileTest, RetryAnswerFollowsInDescendingNameOrder) {
  Runtime::Procedure main(rt(), "MAIN");
  rt().Assign("V1", std::string("y"));
  rt().Assign("VTHRESH", Number::WithForm(2.5, 10, 1));
  SaveMemory(rt(), "temp", "*");
  const std::string bytes = f.dir.Read("temp.mem");
  ASSERT_EQ(bytes.size(), 75u);
  // 2.5 is 0x4004000000000000, stored low byte first.
  EXPECT_EQ(bytes.substr(32, 8), Bytes({0, 0, 0, 0, 0, 0, 4, 0x40}));
  // Byte 16 holds 2: the one text byte plus its NUL.
  EXPECT_EQ(bytes.substr(40, 35),
            "V1" + std::string(9, '\0') + Bytes({0xC3, 0, 0, 0, 0, 2, 0}) +
                std::string(14, '\0') + "y" + std::string(1, '\0') + "\x1A");
}

TEST_F(MemoryFileTest, RestoreReleasesEverythingAndBringsBackValueAndForm) {
  Runtime::Procedure main(rt(), "MAIN");
  rt().Assign("VTHRESH", Number::WithForm(1.5, 10, 1));
  rt().Assign("A_VERY_LONG_NAME", std::string("cut"));
  SaveMemory(rt(), "temp", "*");
  rt().Assign("OTHER", std::string("gone"));
  RestoreMemory(rt(), "temp");
  EXPECT_EQ(rt().vars().Find("OTHER"), nullptr);
  const Value* v = rt().vars().Find("VTHRESH");
  ASSERT_NE(v, nullptr);
  const Number& n = std::get<Number>(*v);
  EXPECT_EQ(n.value(), 1.5);
  // Width 12 comes back as 10 integer places and 1 decimal, so Str pads 1.5 to twelve characters.
  EXPECT_EQ(Str(n), "         1.5");
  // A stored name keeps only its first ten characters.
  ASSERT_NE(rt().vars().Find("A_VERY_LON"), nullptr);

  // A file of only the end byte is shorter than one header, so nothing is read back, yet every
  // variable was already released.
  f.dir.Write("only.mem", "\x1A");
  RestoreMemory(rt(), "only");
  EXPECT_TRUE(rt().vars().All().empty());
}

TEST_F(MemoryFileTest, CreateFailureOffersDefaultWhichWritesNothing) {
  Runtime::Procedure main(rt(), "MAIN");
  rt().Assign("VTHRESH", Number::WithForm(0.0, 10, 1));
  f.fs.ForbidCreate("temp.mem");
  // The typed answer makes Raise return something other than Retry, so the save returns before any
  // file exists.
  f.keys.Type("d");
  SaveMemory(rt(), "temp", "*");
  EXPECT_FALSE(f.dir.Has("temp.mem"));
}

TEST_F(MemoryFileTest, MissingFileOnRestoreQuitsWithOpenError) {
  Runtime::Procedure main(rt(), "MAIN");
  f.keys.Type("q");
  try {
    RestoreMemory(rt(), "temp");
    FAIL();
  } catch (const ProcessExit& exit) {
    // 55 bytes: the message with its leading and trailing CR LF.
    EXPECT_EQ(exit.error_text.substr(0, 55),
              "\r\nError BASE/2005  Open error: temp.mem (DOS Error 2)\r\n");
  }
}

TEST_F(MemoryFileTest, VariablesGoWithTheirOwnerAndNamesIgnoreCase) {
  Runtime::Procedure main(rt(), "MAIN");
  rt().Assign("VCSAU", std::string("[a; b"));
  {
    Runtime::Procedure csau(rt(), "CSAU");
    rt().Assign("vcsau", std::string("b"));  // the caller's variable
    rt().Assign("VAU", std::string("a"));    // its own
  }
  // Lower-case vcsau reached MAIN's VCSAU, while VAU, made inside CSAU, went when that scope
  // closed.
  EXPECT_EQ(std::get<std::string>(*rt().vars().Find("VCSAU")), "b");
  EXPECT_EQ(rt().vars().Find("VAU"), nullptr);
  // Reading a name that is neither a field nor a variable fails; Retry
  // looks it up again.
  f.keys.Type("q");
  EXPECT_THROW(rt().Read("VTHRESH"), ProcessExit);
}

}  // namespace
}  // namespace vellorin
