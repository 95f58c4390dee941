// Timings of the cited-journal selection and the journal matrix on two
// sets: the synthetic export of 50,000 records (pool of 1,000 journals,
// about 1.5 million references) at the threshold 0.1, and 50,000 documents
// citing 1,024 journals at the threshold 0. The input tables are made once
// and kept under bench-data beside this binary; each run works on a copy.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "console/display.h"
#include "convert/generate.h"
#include "convert/reference_parse.h"
#include "convert/runtime.h"
#include "maps/journal_matrix.h"
#include "maps/journal_selection.h"

namespace vellorin {
namespace {

using bench::PeakMegabytes;
using bench::PrintingSink;
using bench::Stopwatch;

namespace fsys = std::filesystem;

// Writes core.dbf and cr.dbf into `dir`. `make` gets two callbacks: one
// adds a document, the other a reference (text, DOI part, journal name)
// of the last document. The input counts as cached once marked ready.
using AddDocument = std::function<void()>;
using AddReference = std::function<void(std::string_view, std::string_view, std::string_view)>;

void WriteInput(const fsys::path& dir,
                const std::function<void(const AddDocument&, const AddReference&)>& make) {
  fsys::create_directories(dir);
  auto fs = NewPosixFileSystem(dir.string());
  SystemClock clock;
  PrintingSink sink;
  TableEnv env{*fs, clock, sink};
  Table::Create(env, "core", ConversionFields("core"));
  Table::Create(env, "cr", ConversionFields("cr"));
  std::unique_ptr<Table> core = Table::Open(env, "core");
  std::unique_ptr<Table> cr = Table::Open(env, "cr");
  std::string key;
  int documents = 0;
  make(
      [&] {
        key = "n" + std::to_string(++documents);
        core->Append();
        core->PutRaw(0, key);
      },
      [&](std::string_view text, std::string_view doi, std::string_view journal) {
        cr->Append();
        cr->PutRaw(0, key);
        cr->PutRaw(1, text.substr(0, 90));
        cr->PutRaw(4, CutAtThreeBlanks(journal.substr(0, std::min<size_t>(journal.size(), 40))));
        cr->PutRaw(5, doi.substr(0, 90));
      });
  core->Close();
  cr->Close();
}

// Marks a cached input as complete.
void MarkReady(const fsys::path& dir) {
  std::FILE* ready = std::fopen((dir / "ready").c_str(), "w");
  if (ready != nullptr) std::fclose(ready);
}

// The references of the synthetic export, parsed as the reference pass
// does for single-line references.
bool MakeFromSynth(const fsys::path& export_file, const fsys::path& dir) {
  std::FILE* in = std::fopen(export_file.c_str(), "r");
  if (in == nullptr) return false;
  WriteInput(dir, [in](const AddDocument& document, const AddReference& reference) {
    char* line = nullptr;
    size_t capacity = 0;
    bool in_cr = false;
    while (::getline(&line, &capacity, in) > 0) {
      std::string_view l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
      const std::string_view tag = l.substr(0, std::min<size_t>(3, l.size()));
      if (tag != "   ") in_cr = tag == "CR ";
      if (tag == "PT ") document();
      if (!in_cr || l.size() <= 3) continue;
      const DoiSplit split = SplitDoi(TrimEnd(l.substr(3)));
      reference(split.text, split.doi, JournalCandidate(split.text));
    }
    std::free(line);
  });
  std::fclose(in);
  MarkReady(dir);
  return true;
}

// 50,000 documents, each with 20 references drawn evenly from 1,024
// journals, and a volume number and a blank name now and then for the
// name rules.
void MakeWide(const fsys::path& dir) {
  WriteInput(dir, [](const AddDocument& document, const AddReference& reference) {
    std::mt19937 random(7);
    std::vector<std::string> names;
    for (int j = 0; j < 1024; ++j) names.push_back("J WIDE TOPIC " + std::to_string(10000 + j));
    for (int d = 0; d < 50000; ++d) {
      document();
      for (int r = 0; r < 20; ++r) {
        const std::string& name = names[random() % names.size()];
        reference(name, "", name);
      }
      if (d % 10 == 0) reference("V12", "", "V12");
      if (d % 17 == 0) reference("BOOK", "", "");
    }
  });
  MarkReady(dir);
}

// One selection and matrix on a fresh copy of the input in `input`.
bool RunCase(const char* title, const fsys::path& input, const fsys::path& work, double threshold) {
  fsys::remove_all(work);
  fsys::create_directories(work);
  for (const char* f : {"core.dbf", "core.dbt", "cr.dbf"}) fsys::copy_file(input / f, work / f);
  ::sync();  // the copy's writing back is not the stages' time
  auto fs = NewPosixFileSystem(work.string());
  SystemClock clock;
  MemoryDisplay display(24, 80);
  ScriptedKeys keys;
  Console console(display, keys);
  Runtime rt(console, *fs, clock);
  std::printf("== %s, threshold %g (peak so far %ld MB)\n", title, threshold, PeakMegabytes());
  try {
    Runtime::Procedure main(rt, "MAIN");
    rt.Assign("VTHRESH", Number::WithForm(threshold, 10, 1));
    Stopwatch selection;
    SelectCitedJournals(rt);
    std::printf("%-44s %8.3f s  (peak %ld MB)\n", "cited-journal selection", selection.Seconds(),
                PeakMegabytes());
    const int64_t kept = rt.areas().At(2)->RecCount();
    Stopwatch matrix;
    const bool whole = BuildJournalMatrix(rt);
    std::printf("%-44s %8.3f s  (peak %ld MB)\n", "numbering and document-by-journal matrix",
                matrix.Seconds(), PeakMegabytes());
    if (!whole) {
      std::printf("more than 1024 journals\n");
      return false;
    }
    std::printf("  cr1 %lld references, %lld journals, %lld matrix rows\n",
                static_cast<long long>(kept), static_cast<long long>(rt.areas().At(4)->RecCount()),
                static_cast<long long>(rt.areas().At(3)->RecCount()));
    rt.ClearAll();
  } catch (const ProcessExit& e) {
    std::printf("ended early (%d): %s\n", e.code, e.error_text.c_str());
    return false;
  }
  return true;
}

int Main(const char* argv0) {
  const bench::Places places = bench::FindPlaces(argv0);
  const fsys::path data = places.data;
  const fsys::path synth = data / "journal-synth-50000";
  const fsys::path wide = data / "journal-wide-1024";
  if (!fsys::exists(synth / "ready")) {
    Stopwatch watch;
    const fsys::path export_file = data / "conversion-50000.txt";
    if (!bench::MakeExport(places, 50000, export_file) || !MakeFromSynth(export_file, synth)) {
      std::fprintf(stderr, "cannot make the input from %s\n", export_file.c_str());
      return 1;
    }
    std::printf("(made the synthetic input in %.1f s)\n", watch.Seconds());
  }
  if (!fsys::exists(wide / "ready")) MakeWide(wide);
  bool ok = RunCase("synthetic export of 50,000 records, 1,000 journals", synth,
                    data / "journal-work", 0.1);
  ok = RunCase("50,000 documents, 1,024 journals", wide, data / "journal-work", 0) && ok;
  fsys::remove_all(data / "journal-work");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace vellorin

int main(int, char** argv) { return vellorin::Main(argv[0]); }
