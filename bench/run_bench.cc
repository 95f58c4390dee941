// A whole run, stage by stage, on the synthetic export of 50,000 records
// (pool of 1,000 journals) at the threshold 0.1: each stage's time, its
// processor time, the file calls it makes and the bytes it reads and
// writes, with the driver's resets between the stages as a run has them.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "categories/sc09.h"
#include "console/console.h"
#include "console/display.h"
#include "convert/address_pass.h"
#include "convert/document_pass.h"
#include "convert/generate.h"
#include "convert/keyword_split.h"
#include "convert/line_table.h"
#include "convert/multiline_pass.h"
#include "convert/preprocess.h"
#include "convert/reference_pass.h"
#include "convert/runtime.h"
#include "convert/self_reference.h"
#include "maps/command_files.h"
#include "maps/journal_matrix.h"
#include "maps/journal_selection.h"
#include "maps/network_files.h"
#include "maps/similarity.h"
#include "tables/clock.h"

namespace vellorin::bench {
namespace {

struct Stage {
  const char* name;
  std::function<bool(Runtime&)> run;  // false ends the run there
};

bool Do(void (*stage)(Runtime&), Runtime& rt) {
  stage(rt);
  return true;
}

// The stages of MAIN and CONVERT in their order, with the resets between.
std::vector<Stage> Stages(CosineStatistics& stats) {
  return {
      {"pre-processing (data2.txt)", [](Runtime& rt) { return Do(PreprocessData, rt); }},
      {"empty tables", [](Runtime& rt) { return Do(Generate, rt); }},
      {"line table (data)", [](Runtime& rt) { LoadLineTable(rt); return true; }},
      {"document pass (core)",
       [](Runtime& rt) {
         rt.ClearAll();
         return Do(RunDocumentPass, rt);
       }},
      {"multi-line pass (core, au, af, em)",
       [](Runtime& rt) {
         rt.ClearMemory();
         rt.ClearAll();
         return Do(RunMultiLinePass, rt);
       }},
      {"address pass (cs, csau)",
       [](Runtime& rt) {
         rt.ClearAll();
         return Do(RunAddressPass, rt);
       }},
      {"reference pass (cr)",
       [](Runtime& rt) {
         rt.ClearMemory();
         rt.CloseAll();
         rt.ClearAll();
         RunReferencePass(rt);
         rt.CloseAll();
         return true;
       }},
      {"keyword split (de, id, wc)",
       [](Runtime& rt) {
         SplitKeywords(rt);
         rt.CloseAll();
         return true;
       }},
      {"self-references (core)",
       [](Runtime& rt) {
         WriteSelfReferences(rt);
         rt.CloseAll();
         return true;
       }},
      {"abstracts (temp.txt, abstract.txt)",
       [](Runtime& rt) {
         WriteAbstracts(rt);
         rt.ClearAll();
         return true;
       }},
      {"category profile, document list",
       [](Runtime& rt) {
         RunSc09(rt);
         rt.channels().SetConsole("on");
         rt.Assign("VTHRESH", Number::WithForm(0.1, 10, 1));
         return true;
       }},
      {"journal selection (cr1, cr2)", [](Runtime& rt) { return Do(SelectCitedJournals, rt); }},
      {"numbering, matrix, varlbl.sps",
       [](Runtime& rt) {
         if (!BuildJournalMatrix(rt)) return false;
         WriteLabelFile(rt);
         return true;
       }},
      {"co-occurrence, cosine", [&stats](Runtime& rt) { return ComputeSimilarity(rt, &stats); }},
      {"network files", [](Runtime& rt) { return Do(WriteNetworkFiles, rt); }},
      {"labels.sps, matrix.txt", [](Runtime& rt) { return Do(WriteLabelsAndMatrix, rt); }},
  };
}

// Runs every stage in `dir` (which holds data.txt) and prints a line each.
bool RunStages(const fsys::path& dir) {
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.string());
  CountingFileSystem fs(*posix);
  SystemClock clock;
  MemoryDisplay display(24, 80);
  ScriptedKeys keys;
  Console console(display, keys);
  Runtime rt(console, fs, clock);
  CosineStatistics stats;
  std::printf("  %-36s %8s %8s %8s %9s %10s %10s\n", "stage", "wall s", "user s", "sys s",
              "calls", "read MB", "written MB");
  Stopwatch total;
  double journal_seconds = 0;
  try {
    Runtime::Procedure main(rt, "MAIN");
    Runtime::Procedure convert(rt, "CONVERT");
    for (const Stage& stage : Stages(stats)) {
      const IoCount before_io = fs.count();
      const CpuTime before = Cpu();
      Stopwatch watch;
      const bool go_on = stage.run(rt);
      const double seconds = watch.Seconds();
      const CpuTime after = Cpu();
      const IoCount& io = fs.count();
      if (std::string(stage.name).rfind("journal", 0) == 0 || journal_seconds > 0) {
        journal_seconds += seconds;
      }
      std::printf("  %-36s %8.3f %8.3f %8.3f %9llu %10.1f %10.1f\n", stage.name, seconds,
                  after.user - before.user, after.system - before.system,
                  static_cast<unsigned long long>(io.calls - before_io.calls),
                  Megabytes(io.read - before_io.read), Megabytes(io.written - before_io.written));
      if (!go_on) {
        std::printf("  (the run ends here)\n");
        break;
      }
    }
    rt.Finish();
  } catch (const ProcessExit& e) {
    std::printf("ended early (%d): %s\n", e.code, e.error_text.c_str());
    return false;
  }
  const IoCount& io = fs.count();
  std::printf("  %-36s %8.3f %17s %9llu %10.1f %10.1f\n", "all stages", total.Seconds(), "",
              static_cast<unsigned long long>(io.calls), Megabytes(io.read),
              Megabytes(io.written));
  std::printf("  %-36s %8.3f\n", "journal stages (selection on)", journal_seconds);
  std::printf("  %-36s %8ld MB\n", "peak memory", PeakMegabytes());
  return true;
}

int Main(const char* argv0) {
  const Places places = FindPlaces(argv0);
  const fsys::path input = places.data / "conversion-50000.txt";
  if (!MakeExport(places, 50000, input)) {
    std::fprintf(stderr, "cannot make %s\n", input.c_str());
    return 1;
  }
  const fsys::path work = places.data / "run-work";
  fsys::remove_all(work);
  fsys::create_directories(work);
  fsys::copy_file(input, work / "data.txt");
  std::printf("== the stages on %s (%.0f MB), threshold 0.1\n", input.filename().c_str(),
              Megabytes(fsys::file_size(input)));
  const bool ok = RunStages(work);
  fsys::remove_all(work);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace vellorin::bench

int main(int, char** argv) { return vellorin::bench::Main(argv[0]); }
