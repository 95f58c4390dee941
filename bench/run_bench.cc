// A whole run measured every way that matters, on the synthetic export of
// 50,000 records (pool of 1,000 journals) at the threshold 0.1:
//   1. each stage of the program's own list in turn (the conversion's,
//      then the run driver's, with the hand-overs the program makes), in
//      this process: its time, processor time, file calls and bytes read
//      and written;
//   2. the program itself, side by side with cp of as many bytes as it
//      writes and with the scripted pipeline a user might write instead
//      (../shared/tools/baseline/journal_maps.py, with and without --both);
//      its system calls (under strace, when there is one), peak memory,
//      core.dbt against the texts it holds, and the journal stages against
//      the pipeline's parse-and-maps time;
//   3. its processor time against the work floor of ../shared, and the
//      program on 100,000 records, for the growth;
//   4. single records that once took time by the square of their size (an
//      address list of 20,000 lines with as many authors, a title line of
//      1 MB, an abstract line of 1 MB), each against a normal export of
//      about the same size, in time per input byte;
//   5. one researcher's papers: records that all name the same author in
//      their full names and address groups, against the same records with
//      a name of its own in each, in time per record.
// `run_bench --quick` does part 1 alone, `run_bench --large` part 4,
// `run_bench --authors` part 5.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "console/console.h"
#include "console/display.h"
#include "convert/runtime.h"
#include "maps/run_driver.h"
#include "tables/clock.h"
#include "tables/table.h"

namespace vellorin::bench {
namespace {

// The keys of a whole run at the threshold 0.1 through a pipe.
constexpr const char* kKeys = "k.1kd";

// ---------------------------------------------------------------------
// 1. Stage by stage
// ---------------------------------------------------------------------

struct StageTotals {
  IoCount io;
  double seconds = 0;
  double journal_seconds = 0;  // selection to statistics
};

// Runs every stage in `dir` (which holds data.txt) and prints a line each.
bool RunStages(const fsys::path& dir, StageTotals* totals) {
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.string());
  CountingFileSystem fs(*posix);
  SystemClock clock;
  MemoryDisplay display(24, 80);
  ScriptedKeys keys("kk");  // the conversion's introduction, the statistics screen
  Console console(display, keys);
  Runtime rt(console, fs, clock);
  std::printf("  %-36s %8s %8s %8s %9s %10s %10s\n", "stage", "wall s", "user s", "sys s",
              "calls", "read MB", "written MB");
  Stopwatch total;
  bool journal = false;
  // One stage: its line of the table; false when the run ends after it.
  const StageWalker timed = [&](Runtime&, const Stage& stage) {
    const IoCount before_io = fs.count();
    const CpuTime before = Cpu();
    Stopwatch watch;
    const bool go_on = stage.run(rt);
    const double seconds = watch.Seconds();
    const CpuTime after = Cpu();
    const IoCount& io = fs.count();
    journal = journal || std::string(stage.name).rfind("journal", 0) == 0;
    if (journal) totals->journal_seconds += seconds;
    std::printf("  %-36s %8.3f %8.3f %8.3f %9llu %10.1f %10.1f\n", stage.name, seconds,
                after.user - before.user, after.system - before.system,
                static_cast<unsigned long long>(io.calls - before_io.calls),
                Megabytes(io.read - before_io.read), Megabytes(io.written - before_io.written));
    if (!go_on) std::printf("  (the run ends here)\n");
    return go_on;
  };
  bool handed = false;
  try {
    // The program's own road from the threshold on, each stage timed.
    handed = RunMainAt(rt, 0.1, timed);
    rt.Finish();
  } catch (const ProcessExit& e) {
    std::printf("ended early (%d): %s\n", e.code, e.error_text.c_str());
    return false;
  }
  totals->io = fs.count();
  totals->seconds = total.Seconds();
  std::printf("  %-36s %8.3f %26s %9llu %10.1f %10.1f\n", "all stages", totals->seconds, "",
              static_cast<unsigned long long>(totals->io.calls), Megabytes(totals->io.read),
              Megabytes(totals->io.written));
  std::printf("  %-36s %8.3f\n", "journal stages (selection on)", totals->journal_seconds);
  std::printf("  %-36s %8s\n", "selection on the handed records", handed ? "yes" : "no");
  std::printf("  %-36s %8ld MB\n", "peak memory of this process", PeakMegabytes());
  return true;
}

// ---------------------------------------------------------------------
// 2. The program itself
// ---------------------------------------------------------------------

struct ProgramRun {
  bool ok = false;
  double seconds = 0;
  double user = 0, system = 0;  // processor time
  long peak_mb = 0;
};

// Runs the program in `dir` with the keys through a pipe; its wall time
// and peak memory.
ProgramRun RunProgram(const fsys::path& binary, const fsys::path& dir, const std::string& wrap = "",
                      const std::string& keys = kKeys) {
  ::sync();  // nothing left to write back from before
  Stopwatch watch;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const std::string command =
        "printf '" + keys + "' | " + wrap + "'" + binary.string() + "' >/dev/null 2>.stderr";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage;
  ::wait4(pid, &status, 0, &usage);
  ProgramRun run;
  run.seconds = watch.Seconds();
  run.user = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  run.system = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
  run.peak_mb = usage.ru_maxrss / 1024;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The time cp takes to copy a file of `bytes` bytes, made just before.
double CopyTime(const fsys::path& dir, uint64_t bytes) {
  const fsys::path from = dir / "copy-from", to = dir / "copy-to";
  {
    std::ofstream out(from, std::ios::binary);
    std::string block(1 << 20, 'x');
    for (size_t i = 0; i < block.size(); i += 97) block[i] = '\n';
    for (uint64_t left = bytes; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  ::sync();
  Stopwatch watch;
  const int rc = std::system(("cp '" + from.string() + "' '" + to.string() + "'").c_str());
  const double seconds = watch.Seconds();
  fsys::remove(from);
  fsys::remove(to);
  return rc == 0 ? seconds : -1;
}

// The system calls of a run of the program, counted by strace; -1 when
// strace is not there.
long CountSystemCalls(const fsys::path& binary, const fsys::path& dir) {
  if (Shell("command -v strace").empty()) return -1;
  const fsys::path report = dir / ".strace";
  if (!RunProgram(binary, dir, "strace -f -c -o '" + report.string() + "' ").ok) return -1;
  std::ifstream in(report);
  std::string line;
  long total = -1;
  while (std::getline(in, line)) {
    // "100.00  0.5  1  123456  42 total": the calls are the fourth column.
    std::istringstream words(line);
    std::vector<std::string> w(std::istream_iterator<std::string>(words), {});
    if (w.size() >= 5 && w.back() == "total") total = std::stol(w[3]);
  }
  return total;
}

// The pipeline's figures: its whole wall time, and the time it prints as
// its total.
struct Baseline {
  double seconds = -1;
};
Baseline RunBaseline(const Places& places, const fsys::path& input, const fsys::path& out,
                     bool both) {
  const fsys::path script = places.tools / "baseline" / "journal_maps.py";
  if (!fsys::exists(script) ||
      !Shell("/usr/bin/python3 -c 'import numpy, scipy' 2>&1").empty()) {
    return {};
  }
  fsys::remove_all(out);
  ::sync();
  Stopwatch watch;
  int status = 0;
  Shell("/usr/bin/python3 '" + script.string() + "' '" + input.string() + "' 0.1 --outdir '" +
            out.string() + "'" + (both ? " --both" : "") + " >/dev/null 2>&1",
        &status);
  Baseline b;
  if (status == 0) b.seconds = watch.Seconds();
  fsys::remove_all(out);
  return b;
}

// core.dbt's size against the texts its records hold: the bytes of the
// texts, and the blocks they are allotted.
void MeasureMemoFile(const fsys::path& dir) {
  std::unique_ptr<FileSystem> fs = NewPosixFileSystem(dir.string());
  FixedClock clock(Date{2026, 1, 1});
  PrintingSink sink;
  TableEnv env{*fs, clock, sink};
  std::unique_ptr<Table> core = Table::Open(env, "core");
  if (core == nullptr) return;
  uint64_t texts = 0, blocks = 0;
  for (; !core->Eof(); core->Skip()) {
    for (int f = 0; f < core->FieldCount(); ++f) {
      if (core->Field(f).type != 'M') continue;
      const std::string text = core->Text(f);
      if (text.empty()) continue;
      texts += text.size();
      blocks += (text.size() / 512 + 1) * 512;
    }
  }
  const uint64_t size = fsys::file_size(dir / "core.dbt");
  std::printf("  %-44s %10.1f MB\n", "core.dbt", Megabytes(size));
  std::printf("  %-44s %10.1f MB  (core.dbt / texts %.2f, target <= 1.1)\n",
              "its live texts", Megabytes(texts), static_cast<double>(size) / static_cast<double>(texts));
  std::printf("  %-44s %10.1f MB  (core.dbt / blocks %.2f)\n", "the blocks allotted to them",
              Megabytes(blocks + 512), static_cast<double>(size) / static_cast<double>(blocks + 512));
}

void Ratio(const char* what, double value, const char* target) {
  std::printf("  %-44s %10.2f  (target %s)\n", what, value, target);
}

// ---------------------------------------------------------------------
// 4. Records that once took time by the square of their size
// ---------------------------------------------------------------------

// An export of one document with the given lines.
std::string OneRecord(const std::string& lines) {
  return "FN Made-up export\nVR 1.0\nPT J\n" + lines + "PY 2020\nER\n\nEF\n";
}

std::string HugeAddressList() {
  std::string text = "AU Author, A0\n";
  for (int k = 1; k < 20000; ++k) text += "   Author, A" + std::to_string(k) + "\n";
  text += "AF Author, Alpha0\n";
  for (int k = 1; k < 20000; ++k) text += "   Author, Alpha" + std::to_string(k) + "\n";
  text += "C1 [Author, Alpha0; Author, Alpha1] Univ 0, Dept 0, City 0, Country 0.\n";
  for (int k = 1; k < 20000; ++k) {
    text += "   [Author, Alpha" + std::to_string(k) + "] Univ " + std::to_string(k) +
            ", Dept " + std::to_string(k % 50) + ", City " + std::to_string(k % 300) +
            ", Country " + std::to_string(k % 40) + ".\n";
  }
  text += "RP Author, A0 (corresponding author), Univ 0, Dept 0, City 0, Country 0.\n";
  return OneRecord(text);
}

std::string HugeLine(const char* tag) {
  std::string line;
  for (int k = 0; line.size() < (1u << 20); ++k) line += "word" + std::to_string(k % 1000) + " ";
  return OneRecord(std::string(tag) + line + "\n");
}

// Time per input byte of a whole run on `text`, in nanoseconds; 0 when
// a run fails. Every error box on the way (an ordinal of 10,000 or more
// is too wide for its field) is answered "Default".
double NanosecondsPerByte(const fsys::path& binary, const fsys::path& work, const std::string& text) {
  // Runs this short swing with what else the machine does: the best of three.
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    fsys::remove_all(work);
    fsys::create_directories(work);
    std::ofstream(work / "data.txt", std::ios::binary) << text;
    const ProgramRun r = RunProgram(binary, work, "", "k.1k" + std::string(50000, 'd'));
    fsys::remove_all(work);
    if (!r.ok) return 0;
    const double ns = r.seconds * 1e9 / static_cast<double>(text.size());
    best = run == 0 ? ns : std::min(best, ns);
  }
  return best;
}

void RunLargeRecords(const Places& places, const fsys::path& binary) {
  std::printf("== single large records against a normal export of the same size\n");
  std::printf("  %-40s %10s %12s %12s %8s\n", "input", "MB", "ns/byte", "normal", "ratio");
  const struct {
    const char* name;
    std::string (*make)();
  } kCases[] = {
      {"20,000 C1 lines, 20,000 AU and AF lines", HugeAddressList},
      {"one TI line of 1 MB", [] { return HugeLine("TI "); }},
      {"one AB line of 1 MB", [] { return HugeLine("AB "); }},
  };
  const fsys::path work = places.data / "large-record-work";
  for (const auto& c : kCases) {
    const std::string text = c.make();
    const double large = NanosecondsPerByte(binary, work, text);
    // A normal export of about the same size: about 5,000 bytes a record.
    const int records = std::max<int>(1, static_cast<int>(text.size() / 5000));
    const fsys::path normal_file = places.data / ("normal-" + std::to_string(records) + ".txt");
    if (!MakeExport(places, records, normal_file)) continue;
    std::ifstream in(normal_file, std::ios::binary);
    const std::string normal_text((std::istreambuf_iterator<char>(in)), {});
    const double normal = NanosecondsPerByte(binary, work, normal_text);
    std::printf("  %-40s %10.2f %12.0f %12.0f %8.2f  (target <= 2)\n", c.name,
                Megabytes(text.size()), large, normal, large / normal);
  }
}

// ---------------------------------------------------------------------
// 5. One researcher's papers
// ---------------------------------------------------------------------

// `records` documents of one author whose full name leads the group of
// their one address: the same name in every document, or one of its own
// in each.
std::string OneAuthorExport(int records, bool same_name) {
  std::string text = "FN Made-up export\nVR 1.0\n";
  for (int k = 0; k < records; ++k) {
    const std::string n = std::to_string(k);
    const std::string surname = same_name ? "Smith" : "Smith" + n;
    text += "PT J\nAU " + surname + ", J\nAF " + surname + ", John\nTI Paper " + n +
            "\nSO JOURNAL\nC1 [" + surname + ", John] Univ " + n + ", City, France.\nPY 2020\nER\n\n";
  }
  return text + "EF\n";
}

void RunOneAuthor(const Places& places, const fsys::path& binary) {
  std::printf("== one author in every record against a name of its own in each\n");
  std::printf("  %-40s %12s %12s %8s\n", "records", "same us/rec", "own us/rec", "ratio");
  const fsys::path work = places.data / "one-author-work";
  for (const int records : {2500, 5000, 10000, 20000}) {
    double us[2] = {0, 0};
    for (const bool same : {true, false}) {
      const std::string text = OneAuthorExport(records, same);
      us[same ? 0 : 1] = NanosecondsPerByte(binary, work, text) *
                         static_cast<double>(text.size()) / 1e3 / records;
    }
    // The smaller exports show the growth; the target is the largest's.
    std::printf("  %-40d %12.1f %12.1f %8.2f  (%s)\n", records, us[0], us[1], us[0] / us[1],
                records == 20000 ? "target <= 1.5" : "growth");
  }
}

// ---------------------------------------------------------------------

// The yardstick of ../shared, where it is at hand: the run's processor
// time over that of reading the export once and writing files of the
// run's sizes, three pairs on bench-data's file system, and their median.
void RunFloorRatio(const Places& places, const fsys::path& binary, const fsys::path& input) {
  const fsys::path tool = places.tools / "floor" / "floor-ratio";
  if (!fsys::exists(tool)) return;
  std::printf("== processor time against the work floor (target <= 2.5)\n");
  std::fflush(stdout);
  const std::string command = "'" + tool.string() + "' '" + binary.string() + "' '" +
                              input.string() + "' --dir '" + places.data.string() + "'";
  if (std::system(command.c_str()) != 0) std::printf("  floor-ratio failed\n");
}

int Main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool quick = mode == "--quick";
  const Places places = FindPlaces(argv[0]);
  const fsys::path binary = places.build / "vellorin";
  if (mode == "--large") {
    RunLargeRecords(places, binary);
    return 0;
  }
  if (mode == "--authors") {
    RunOneAuthor(places, binary);
    return 0;
  }
  const fsys::path input = places.data / "conversion-50000.txt";
  if (!MakeExport(places, 50000, input)) {
    std::fprintf(stderr, "cannot make %s\n", input.c_str());
    return 1;
  }
  const fsys::path work = places.data / "run-work";
  const auto fresh = [&work, &input] {
    fsys::remove_all(work);
    fsys::create_directories(work);
    fsys::copy_file(input, work / "data.txt");
  };

  std::printf("== the stages on %s (%.0f MB), threshold 0.1\n", input.filename().c_str(),
              Megabytes(fsys::file_size(input)));
  fresh();
  StageTotals stages;
  if (!RunStages(work, &stages)) return 1;
  if (quick) {
    fsys::remove_all(work);
    return 0;
  }

  std::printf("== the program on the same export, side by side\n");
  fresh();
  const ProgramRun whole = RunProgram(binary, work);
  if (!whole.ok) {
    std::printf("  the program failed: %s\n", Shell("cat '" + (work / ".stderr").string() + "'").c_str());
    return 1;
  }
  MeasureMemoFile(work);
  fresh();
  const double copy = CopyTime(work, stages.io.written);
  const Baseline both = RunBaseline(places, input, places.data / "baseline-out", true);
  const Baseline maps = RunBaseline(places, input, places.data / "baseline-out", false);
  fresh();
  const long calls = CountSystemCalls(binary, work);
  fsys::remove_all(work);

  std::printf("  %-44s %10.2f s  (user %.2f s, system %.2f s)\n", "whole run", whole.seconds,
              whole.user, whole.system);
  std::printf("  %-44s %10.2f s\n", "cp of the bytes it writes", copy);
  // The pipeline needs ../shared and Debian's numpy and scipy.
  if (both.seconds > 0) {
    std::printf("  %-44s %10.2f s\n", "baseline convert and maps (--both)", both.seconds);
  }
  if (maps.seconds > 0) std::printf("  %-44s %10.2f s\n", "baseline parse and maps", maps.seconds);
  if (both.seconds > 0) Ratio("whole run / baseline --both", whole.seconds / both.seconds, "<= 0.75");
  if (copy > 0) Ratio("whole run / cp (the page cache makes it swing)", whole.seconds / copy, "<= 1.5");
  std::printf("  %-44s %10ld  (target <= 300,000)\n", "system calls (strace)", calls);
  std::printf("  %-44s %10.1f MB\n", "bytes written", Megabytes(stages.io.written));
  std::printf("  %-44s %10.1f MB\n", "bytes read", Megabytes(stages.io.read));
  Ratio("bytes read / bytes written",
        static_cast<double>(stages.io.read) / static_cast<double>(stages.io.written), "<= 1.5");
  std::printf("  %-44s %10ld MB  (target <= 300)\n", "peak memory of the program", whole.peak_mb);
  std::printf("  %-44s %10.2f s\n", "journal stages (selection on)", stages.journal_seconds);
  if (maps.seconds > 0) {
    Ratio("journal stages / baseline parse and maps", stages.journal_seconds / maps.seconds,
          "<= 1");
  }

  RunFloorRatio(places, binary, input);

  const fsys::path large = places.data / "conversion-100000.txt";
  if (MakeExport(places, 100000, large)) {
    fsys::remove_all(work);
    fsys::create_directories(work);
    fsys::copy_file(large, work / "data.txt");
    const ProgramRun twice = RunProgram(binary, work);
    fsys::remove_all(work);
    fsys::create_directories(work);
    // Twice the records write twice the bytes: cp of them, as a floor.
    const double copy_twice = CopyTime(work, 2 * stages.io.written);
    fsys::remove_all(work);
    std::printf("== growth\n");
    std::printf("  %-44s %10.2f s  (user %.2f s, system %.2f s)\n", "whole run, 50,000 records",
                whole.seconds, whole.user, whole.system);
    std::printf("  %-44s %10.2f s  (user %.2f s, system %.2f s)\n",
                "whole run, 100,000 records", twice.seconds, twice.user, twice.system);
    Ratio("100,000 / 50,000, wall", twice.seconds / whole.seconds, "about 2: linear");
    Ratio("100,000 / 50,000, user", twice.user / whole.user, "about 2: linear");
    if (copy > 0 && copy_twice > 0) Ratio("cp of twice the bytes / cp of the bytes", copy_twice / copy, "information");
    std::printf("  %-44s %10ld MB\n", "peak memory, 100,000 records", twice.peak_mb);
  }
  RunLargeRecords(places, binary);
  RunOneAuthor(places, binary);
  return 0;
}

}  // namespace
}  // namespace vellorin::bench

int main(int argc, char** argv) { return vellorin::bench::Main(argc, argv); }
