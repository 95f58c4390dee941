// Timings of the table facility on a million records: appending, a
// sequential walk, loading fixed-width text, building an index on a
// 40-character field and prefix seeks. Prints one line per measurement.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "tables/table.h"
#include "tables/transfer.h"
#include "tables/work_areas.h"

namespace vellorin {
namespace {

using bench::PeakMegabytes;
using bench::PrintingSink;
using bench::Stopwatch;

// Every loop and the walk check below use this count; the report labels spell out the same million
// in text.
constexpr int kRecords = 1'000'000;
constexpr int kSeeks = 100'000;

// Pads the label to 48 columns so the timings line up in one column.
void Report(const char* what, double seconds) { std::printf("%-48s %8.3f s\n", what, seconds); }

// A random name of 8 to 37 characters drawn from the 26 letters and the blank (the 27 characters
// before the terminator), so names may begin or end with blanks.
std::string Journal(std::mt19937& random) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
  std::string name(8 + random() % 30, ' ');
  for (char& c : name) c = kLetters[random() % 27];
  return name;
}

void Run(const std::string& dir) {
  auto fs = NewPosixFileSystem(dir);
  SystemClock clock;
  PrintingSink sink;
  TableEnv env{*fs, clock, sink};
  WorkAreas areas(env);

  // The 214 bytes in the report are the 210 and 3 of these fields plus the one leading flag byte
  // of each record.
  areas.Create("data", {{"DATA", 'C', 210}, {"FIELDN", 'C', 3}}, true);
  Table* data = areas.Current();
  {
    Stopwatch watch;
    std::string line(200, 'x');
    for (int i = 0; i < kRecords; ++i) {
      // 1000000 + i stays seven digits for every i below kRecords, so the line keeps its 200
      // characters.
      line.replace(0, 7, std::to_string(1000000 + i));
      data->Append();
      data->Put(0, std::string_view(line));
      data->Put(1, std::string_view("AU "));
    }
    data->Close();
    Report("append 1,000,000 records of 214 bytes + close", watch.Seconds());
  }
  // The table is reopened after Close so that the walk reads the records back from the file.
  areas.Use("data");
  data = areas.Current();
  {
    Stopwatch watch;
    size_t filled = 0;
    // Every appended record holds "AU " in FIELDN, so a complete walk makes filled equal kRecords.
    for (data->GoTop(); !data->Eof(); data->Skip(1)) filled += data->Raw(1)[0] == 'A';
    Report("walk 1,000,000 records reading a field", watch.Seconds());
    if (filled != kRecords) std::printf("walk saw %zu records\n", filled);
  }
  {
    // The braces close the stream, flushing the 122-byte lines to disk before AppendFromText reads
    // them.
    std::ofstream text(dir + "/data2.txt", std::ios::binary);
    std::string line(120, 'y');
    for (int i = 0; i < kRecords; ++i) text << line << "\r\n";
  }
  areas.Create("data", {{"DATA", 'C', 210}, {"FIELDN", 'C', 3}}, true);
  {
    Stopwatch watch;
    AppendFromText(areas, "data2.txt");
    areas.CloseCurrent();
    Report("append 1,000,000 lines from fixed-width text", watch.Seconds());
  }

  areas.Create("cr", {{"NR", 'C', 8}, {"JOURNALCR", 'C', 40}}, true);
  Table* cr = areas.Current();
  // A fixed seed gives the same names on every run, so the index and seek timings can be compared.
  std::mt19937 random(11);
  for (int i = 0; i < kRecords; ++i) {
    cr->Append();
    cr->Put(0, std::string_view(std::to_string(i)));
    cr->Put(1, std::string_view(Journal(random)));
  }
  cr->Close();
  areas.Use("cr");
  cr = areas.Current();
  {
    Stopwatch watch;
    cr->CreateIndex("jcr", "journalcr");
    Report("index on a C40 field over 1,000,000 records", watch.Seconds());
  }
  {
    Stopwatch watch;
    int found = 0;
    for (int i = 0; i < kSeeks; ++i) {
      // A prefix of 1 to 4 characters, possibly blank-led; Found counts how many seeks met a key
      // beginning with it.
      std::string prefix = Journal(random).substr(0, 1 + random() % 4);
      cr->Seek(prefix);
      found += cr->Found();
    }
    Report("100,000 prefix seeks", watch.Seconds());
    std::printf("  (%d found)\n", found);
  }
  {
    Stopwatch watch;
    // The empty body leaves only the cost of stepping through the new index in key order.
    for (cr->GoTop(); !cr->Eof(); cr->Skip(1)) {
    }
    Report("walk 1,000,000 records in key order", watch.Seconds());
  }
  {
    Stopwatch watch;
    CopyRecords(areas, "cr1", [cr] { return !cr->Deleted(); });
    Report("copy 1,000,000 records in key order", watch.Seconds());
  }
  areas.CloseAll();
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is taken as kilobytes here and divided down to megabytes.
  std::printf("peak resident memory %ld MB\n", usage.ru_maxrss / 1024);
}

}  // namespace
}  // namespace vellorin

int main() {
  // mkdtemp rewrites the XXXXXX in place, so it needs the mutable buffer of pattern.
  std::string pattern = (std::filesystem::temp_directory_path() / "tables-bench-XXXXXX").string();
  const std::string dir = ::mkdtemp(pattern.data());
  vellorin::Run(dir);
  std::filesystem::remove_all(dir);
  return 0;
}
