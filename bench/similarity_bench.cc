// Timings of the co-occurrence, cosine and statistics stage and of the
// network files on a largest map (1024 journals, 50,000 document rows)
// and a typical one (140 journals), with a few cited journals per row.
// Prints one line per measurement and the peak resident size.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "console/console.h"
#include "console/display.h"
#include "convert/runtime.h"
#include "maps/network_files.h"
#include "maps/similarity.h"
#include "tables/clock.h"
#include "tables/file_system.h"

namespace vellorin {
namespace {

using bench::PeakMegabytes;
using bench::PrintingSink;
using bench::Stopwatch;

void Report(const std::string& what, double seconds) {
  std::printf("%-56s %8.3f s\n", what.c_str(), seconds);
}

// matrix.dbf and words.dbf as the journal numbering leaves them. Journals
// are cited with a skewed popularity; the first rows give every journal
// one citation so no column sums to zero.
void WriteTables(Runtime& rt, int journals, int documents, std::mt19937& random) {
  std::vector<FieldDef> fields;
  for (int k = 1; k <= journals; ++k) fields.push_back({"V" + std::to_string(k), 'N', 6, 0});
  Table::Create(rt.env(), "matrix", fields);
  auto matrix = Table::Open(rt.env(), "matrix");
  std::geometric_distribution<int> cited(0.35);  // journals per row: 1, 2, 3, ...
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> count(1, 3);
  for (int d = 0; d < documents; ++d) {
    matrix->Append();
    if (d < journals) matrix->Put(d, Number::Whole(1));
    for (int c = std::min(1 + cited(random), 12); c > 0; --c) {
      const double u = unit(random);
      const int k = static_cast<int>(journals * u * u * u);  // popular journals first
      matrix->Put(k, Number::Whole(count(random)));
    }
  }
  matrix->Close();

  Table::Create(rt.env(), "words", {{"VAR", 'C', 5, 0}, {"WORD", 'C', 40, 0}});
  auto words = Table::Open(rt.env(), "words");
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ  ";
  for (int k = 1; k <= journals; ++k) {
    std::string name(8 + random() % 30, ' ');
    for (char& c : name) c = kLetters[random() % 28];
    name[0] = 'J';
    words->Append();
    words->Put(0, std::string_view("v" + std::to_string(k)));
    words->Put(1, std::string_view(name));
  }
  words->Close();
}

void RunCase(int journals, int documents) {
  std::string templ = (std::filesystem::temp_directory_path() / "vellorin-bench-XXXXXX").string();
  const std::string dir = ::mkdtemp(templ.data());
  {
    auto fs = NewPosixFileSystem(dir);
    FixedClock clock(Date{2026, 12, 12});
    MemoryDisplay display(24, 80);
    ScriptedKeys keys;
    Console console(display, keys);
    Runtime rt(console, *fs, clock);
    Runtime::Procedure main(rt, "MAIN");
    std::mt19937 random(1024);
    const std::string label =
        std::to_string(journals) + " journals, " + std::to_string(documents) + " rows: ";

    Stopwatch make;
    WriteTables(rt, journals, documents, random);
    Report(label + "write matrix.dbf and words.dbf", make.Seconds());
    try {
      CosineStatistics stats;
      Stopwatch compute;
      const bool done = ComputeSimilarity(rt, &stats);
      Report(label + "co-occurrence, cosine and statistics", compute.Seconds());
      if (!done) std::printf("  the stage stopped early\n");
      Stopwatch files;
      WriteNetworkFiles(rt);
      Report(label + "coocc.dat and cosine.dat", files.Seconds());
      std::printf("  mean %s, positive mean %s, range %s to %s\n", Str(stats.mean, 9, 6).c_str(),
                  Str(stats.mean2, 9, 6).c_str(), Str(stats.tammo_min, 9, 6).c_str(),
                  Str(stats.tammo, 9, 6).c_str());
      rt.Finish();
    } catch (const ProcessExit& exit) {
      std::printf("  ended by a failure:%s\n", exit.error_text.c_str());
    }
    for (const char* name : {"matrix2.dbf", "coocc.dbf", "cosine.dbf", "coocc.dat", "cosine.dat"}) {
      std::printf("  %-12s %12ju bytes\n", name,
                  static_cast<uintmax_t>(std::filesystem::file_size(dir + "/" + name)));
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace vellorin

int main() {
  vellorin::RunCase(140, 5'000);
  vellorin::RunCase(1024, 50'000);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident size %ld KB\n", usage.ru_maxrss);
  return 0;
}
