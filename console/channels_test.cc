// Line output into the screen and the channel files, and the plain files.
#include "console/channels.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/plain_files.h"
#include "tests/support/fixture.h"

namespace vellorin {
namespace {

// Each test gets a fresh fixture: its own runtime, directory, keys and screen.
class ChannelsTest : public ::testing::Test {
 protected:
  RuntimeFixture f;
  Channels& ch() { return f.rt->channels(); }
};

// The empty LineOut adds only CR LF, and "x" follows it without one, so both files end in "x";
// only the alternate file gets 0x1A.
TEST_F(ChannelsTest, FilesGetLineOutputBytesAndTheAlternateEndByte) {
  ch().SetAlternateFile("alt.txt");
  ch().SetAlternate("on");
  ch().SetPrintFile("prn.txt");
  ch().SetPrint("ON");
  ch().LineOut("first");
  ch().LineOut({"a", "b"});
  ch().LineOut();
  ch().LineOutNoEol("x");
  ch().SetAlternateFile("");
  // With no file open, Close returns at once, so no second 0x1A is written.
  ch().SetAlternateFile("");  // no file: nothing more is written
  ch().SetPrintFile("");
  EXPECT_EQ(f.dir.Read("alt.txt"), "\r\nfirst\r\na b\r\nx\x1A");
  EXPECT_EQ(f.dir.Read("prn.txt"), "\r\nfirst\r\na b\r\nx");
}

// A file opened and closed with no output holds the single end byte.
TEST_F(ChannelsTest, AlternateFileWithoutOutputIsOneEndByte) {
  ch().SetAlternateFile("empty.txt");
  ch().SetAlternateFile("next.txt");  // closes the first
  EXPECT_EQ(f.dir.Read("empty.txt"), "\x1A");
  ch().SetAlternate("on");
  ch().LineOut("y");
  // The clear-all also switches the alternate channel off, which the last check expects.
  f.rt->ClearAll();  // closes the alternate file with its end byte
  EXPECT_EQ(f.dir.Read("next.txt"), "\r\ny\x1A");
  EXPECT_FALSE(ch().alternate_on());
}

// Each case sets a starting state first, so a value that leaves the switch alone shows up as the
// unchanged start.
TEST_F(ChannelsTest, SwitchValuesAndDefaultExtensions) {
  static const struct {
    const char* value;
    bool start;
    bool want;
  } kCases[] = {{"on", false, true},  {"ONE", false, true}, {"o", true, true},
                {"of", true, true},   {"OFF", true, false}, {"offset", true, false},
                {"", false, false},   {"x", true, true}};
  for (const auto& c : kCases) {
    ch().SetAlternate(c.start ? "on" : "off");
    ch().SetAlternate(c.value);
    EXPECT_EQ(ch().alternate_on(), c.want) << "'" << c.value << "'";
  }
  // The files are created as soon as they are named, so they exist without any output.
  ch().SetAlternateFile("log");
  ch().SetPrintFile("out");
  ch().SetAlternateFile("");
  ch().SetPrintFile("");
  EXPECT_TRUE(f.dir.Has("log.txt"));
  EXPECT_TRUE(f.dir.Has("out.prn"));
}

// With the console off, neither the line nor the key prompt reaches the screen, yet the key is
// still read and the queue ends empty.
TEST_F(ChannelsTest, ConsoleSwitchOffKeepsTheScreenAndTheKeyWaitSilent) {
  f.console.Say(3, 0, "kept");
  ch().SetConsole("off");
  ch().LineOut("hidden");
  f.keys.Type("z");
  ch().KeyWait();
  EXPECT_EQ(f.console.screen().RowText(3).substr(0, 4), "kept");
  for (int r = 0; r < 24; ++r) {
    EXPECT_EQ(f.console.screen().RowText(r).find("hidden"), std::string::npos);
    EXPECT_EQ(f.console.screen().RowText(r).find("Press"), std::string::npos);
  }
  EXPECT_EQ(f.keys.pending(), 0u);
}

// After the clear, the leading CR LF puts "line" on row 1 and the prompt with its echoed "k" on
// row 2; Enter is not echoed, so the cell after the second prompt stays blank.
TEST_F(ChannelsTest, KeyWaitShowsPromptOnNextRowAndEchoesPrintableKey) {
  f.console.Clear();
  ch().LineOut("line");
  f.keys.Type("k");
  const std::string prompt = "Any key >";
  ch().KeyWait(&prompt);
  EXPECT_EQ(f.console.screen().RowText(1).substr(0, 4), "line");
  EXPECT_EQ(f.console.screen().RowText(2).substr(0, 10), "Any key >k");
  f.keys.Press(kKeyEnter);
  ch().KeyWait();
  EXPECT_EQ(f.console.screen().RowText(3).substr(0, 29), "Press any key to continue... ");
}

// The typed "d" answers the create failure with Default, so the line goes to a file named "LPT1"
// and "cosine.dat" is never made.
TEST_F(ChannelsTest, PrintFileThatCannotBeCreatedFallsBackAfterDefault) {
  f.fs.ForbidCreate("cosine.dat");
  f.keys.Type("d");  // Default in the error box
  ch().SetPrintFile("cosine.dat");
  ch().SetPrint("on");
  ch().SetConsole("off");
  ch().LineOut("row");
  ch().SetPrintFile("");
  EXPECT_FALSE(f.dir.Has("cosine.dat"));
  EXPECT_EQ(f.dir.Read("LPT1"), "\r\nrow");
}

// A channel file on a full disk: the write that stops half-way is the
// failure of that file, for either channel, and "Quit" ends the run there.
TEST(ChannelWriteTest, WriteThatFailsIsTheFailureOfItsFile) {
  static const struct {
    const char* file;
    bool print;
    const char* error;
  } kCases[] = {
      {"temp.txt", true,
       "\r\nError TERM/2014  Write error: temp.txt (DOS Error 28)\r\nCalled from QOUT(0)  \r\n"},
      {"wc10.vec", false,
       "\r\nError TERM/2013  Write error: wc10.vec (DOS Error 28)\r\nCalled from QOUT(0)  \r\n"},
  };
  // Each case has its own fixture, so a lost channel or a raised exit in one case does not reach
  // the next.
  for (const auto& c : kCases) {
    RuntimeFixture f;
    Channels& out = f.rt->channels();
    f.fs.FillDiskAtWrite(1, c.file);
    f.keys.Type("q");
    out.SetConsole("off");
    c.print ? out.SetPrintFile(c.file) : out.SetAlternateFile(c.file);
    c.print ? out.SetPrint("on") : out.SetAlternate("on");
    // 5000 bytes stay under the gather size, so the failing write only happens at the switch-off
    // inside the try, where the typed "q" answers Quit.
    out.LineOut(std::string(5000, 'x'));
    try {
      c.print ? out.SetPrint("off") : out.SetAlternate("off");
      ADD_FAILURE() << c.file << ": the failed write passed unseen";
    } catch (const ProcessExit& exit) {
      EXPECT_EQ(exit.code, 1) << c.file;
      EXPECT_EQ(exit.error_text, c.error);
    }
  }
}

// Answers every failure with Default, as the run's end does, and keeps it.
class DefaultSink : public FailureSink {
 public:
  // Records every failure, so a test can check how many were raised and what each one's message
  // was.
  Answer Raise(const Failure& failure) override {
    raised.push_back(failure);
    return Answer::kDefault;
  }
  std::vector<Failure> raised;
};

// 250 bytes read in pieces of 100 give 100, 100 and 50; the short read fills only the first 50
// bytes and leaves the rest of the buffer untouched.
TEST(PlainFilesTest, ReadsInPlaceAndKeepsTheRestOfTheBuffer) {
  TempDir dir;
  dir.Write("in.txt", std::string(250, 'x'));
  auto fs = NewPosixFileSystem(dir.path());
  DefaultSink sink;
  PlainFiles files(*fs, sink);
  const int h = files.Open("in.txt");
  ASSERT_GE(h, 0);
  std::string buffer(100, ' ');
  EXPECT_EQ(files.Read(h, buffer, 100), 100u);
  EXPECT_EQ(files.Read(h, buffer, 100), 100u);
  buffer = std::string(100, ' ');
  EXPECT_EQ(files.Read(h, buffer, 100), 50u);
  EXPECT_EQ(buffer, std::string(50, 'x') + std::string(50, ' '));
  EXPECT_EQ(files.Read(h, buffer, 100), 0u);
  files.Close(h);
  // A handle of -1 reads nothing, and a missing file returns -1 and raises the single FILE/1001
  // failure.
  EXPECT_EQ(files.Read(-1, buffer, 100), 0u);
  EXPECT_EQ(files.Open("missing.txt"), -1);
  ASSERT_EQ(sink.raised.size(), 1u);
  EXPECT_EQ(FailureHandler::Message(sink.raised[0]), "Error FILE/1001  Open error: missing.txt");
}

TEST(PlainFilesTest, EraseTakesNamesLiterallyAndExistsWantsPlainFiles) {
  TempDir dir;
  dir.Write("a.dbf", "1");
  std::filesystem::create_directory(dir.File("data.txt"));
  auto fs = NewPosixFileSystem(dir.path());
  DefaultSink sink;
  PlainFiles files(*fs, sink);
  // Erase takes its name literally: neither a pattern nor a name without extension removes
  // "a.dbf", and neither failure is raised.
  EXPECT_EQ(files.Erase("*.dbf"), -1);
  EXPECT_EQ(files.Erase("a"), -1);
  EXPECT_TRUE(dir.Has("a.dbf"));
  // Exists is false for a directory, but "*.dbf" matches "a.dbf".
  EXPECT_FALSE(files.Exists("data.txt"));
  EXPECT_TRUE(files.Exists("*.dbf"));
  EXPECT_EQ(files.Erase("a.dbf"), 0);
  EXPECT_FALSE(files.Exists("a.dbf"));
  EXPECT_TRUE(sink.raised.empty());
}

TEST(PlainFilesTest, WritesReachTheFileAtClose) {
  TempDir dir;
  auto fs = NewPosixFileSystem(dir.path());
  DefaultSink sink;
  PlainFiles files(*fs, sink);
  const int h = files.Create("out.txt");
  files.Write(h, "abc");
  // The count limits the write to the first two bytes, "de".
  files.Write(h, "defgh", 2);
  files.Close(h);
  EXPECT_EQ(dir.Read("out.txt"), "abcde");
}

}  // namespace
}  // namespace vellorin
