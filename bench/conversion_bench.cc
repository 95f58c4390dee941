// The conversion's main road on a synthetic export of 50,000 records
// (pool of 1,000 journals): pre-processing, the empty tables, the line
// table, the document pass and the reference pass with its post-pass.
// Prints each stage's time, the bytes written, the time cp takes to copy
// as many bytes on the same disk in the same run, their ratio, and the
// peak memory after a small and after the large export. The exports are
// made once and kept under bench-data beside this binary.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/display.h"
#include "convert/document_pass.h"
#include "convert/generate.h"
#include "convert/line_table.h"
#include "convert/preprocess.h"
#include "convert/reference_pass.h"
#include "convert/runtime.h"
#include "tables/clock.h"
#include "tables/file_system.h"

namespace vellorin {
namespace {

namespace fsys = std::filesystem;

class Stopwatch {
 public:
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Processor time of this process so far: user and system.
struct CpuTime {
  double user = 0, system = 0;
};
CpuTime Cpu() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

long PeakMegabytes() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Passes everything to another file system and counts the bytes written.
class CountingFileSystem : public FileSystem {
 public:
  explicit CountingFileSystem(FileSystem& base) : base_(base) {}
  uint64_t written() const { return written_; }

  int Open(const std::string& name, bool writable, bool exclusive,
           std::unique_ptr<File>* out) override {
    return Wrap(base_.Open(name, writable, exclusive, out), out);
  }
  int Create(const std::string& name, bool exclusive, std::unique_ptr<File>* out) override {
    return Wrap(base_.Create(name, exclusive, out), out);
  }
  bool Exists(const std::string& pattern) override { return base_.Exists(pattern); }
  int Remove(const std::string& name) override { return base_.Remove(name); }

 private:
  class CountingFile : public File {
   public:
    CountingFile(std::unique_ptr<File> inner, uint64_t& written)
        : inner_(std::move(inner)), written_(written) {}
    int ReadAt(uint64_t o, void* b, size_t n, size_t* got) override {
      return inner_->ReadAt(o, b, n, got);
    }
    int WriteAt(uint64_t o, const void* b, size_t n) override {
      written_ += n;
      return inner_->WriteAt(o, b, n);
    }
    int Size(uint64_t* s) override { return inner_->Size(s); }
    int Truncate(uint64_t s) override { return inner_->Truncate(s); }
    int Sync() override { return inner_->Sync(); }

   private:
    std::unique_ptr<File> inner_;
    uint64_t& written_;
  };

  int Wrap(int rc, std::unique_ptr<File>* out) {
    if (rc == 0) *out = std::make_unique<CountingFile>(std::move(*out), written_);
    return rc;
  }

  FileSystem& base_;
  uint64_t written_ = 0;
};

struct Stage {
  const char* name;
  std::function<void(Runtime&)> run;
};

// The stages with the resets the driver puts between them.
std::vector<Stage> MainRoad() {
  return {
      {"pre-processing into data2.txt", PreprocessData},
      {"empty tables (GENERATE)", Generate},
      {"line table data.dbf", [](Runtime& rt) { LoadLineTable(rt); }},
      {"document pass (core)",
       [](Runtime& rt) {
         rt.ClearAll();
         RunDocumentPass(rt);
       }},
      {"reference pass (cr)",
       [](Runtime& rt) {
         rt.ClearMemory();
         rt.CloseAll();
         rt.ClearAll();
         RunReferencePass(rt);
         rt.CloseAll();
       }},
      {"reference post-pass (cr)",
       [](Runtime& rt) {
         CompleteReferences(rt);
         rt.CloseAll();
       }},
  };
}

// Runs the road in `dir` (which holds data.txt); its time and bytes written.
bool RunRoad(const fsys::path& dir, double* seconds, uint64_t* written) {
  std::unique_ptr<FileSystem> posix = NewPosixFileSystem(dir.string());
  CountingFileSystem fs(*posix);
  SystemClock clock;
  MemoryDisplay display(24, 80);
  ScriptedKeys keys;
  Console console(display, keys);
  Runtime rt(console, fs, clock);
  ::sync();  // both timings start with nothing left to write back
  Stopwatch total;
  try {
    Runtime::Procedure proc(rt, "CONVERT");
    for (const Stage& stage : MainRoad()) {
      Stopwatch watch;
      const CpuTime before = Cpu();
      stage.run(rt);
      const CpuTime after = Cpu();
      std::printf("  %-36s %8.3f s  (user %.3f s, system %.3f s)\n", stage.name,
                  watch.Seconds(), after.user - before.user, after.system - before.system);
    }
    rt.Finish();
  } catch (const ProcessExit& e) {
    std::printf("ended early (%d): %s\n", e.code, e.error_text.c_str());
    return false;
  }
  *seconds = total.Seconds();
  *written = fs.written();
  return true;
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

bool MakeExport(const fsys::path& tool, int records, const fsys::path& file) {
  if (fsys::exists(file)) return true;
  fsys::create_directories(file.parent_path());
  Stopwatch watch;
  const fsys::path part = file.string() + ".part";
  const std::string command = "python3 '" + tool.string() + "' --records " +
                              std::to_string(records) + " --seed 1 --journals 1000 --out '" +
                              part.string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  fsys::rename(part, file);
  std::printf("(made %s in %.1f s)\n", file.filename().c_str(), watch.Seconds());
  return true;
}

bool RunCase(const fsys::path& input, const fsys::path& work) {
  fsys::remove_all(work);
  fsys::create_directories(work);
  fsys::copy_file(input, work / "data.txt");
  std::printf("== %s (%.0f MB)\n", input.filename().c_str(),
              static_cast<double>(fsys::file_size(input)) / 1e6);
  double seconds = 0;
  uint64_t written = 0;
  if (!RunRoad(work, &seconds, &written)) return false;
  const double copy = CopyTime(work, written);
  std::printf("  %-36s %8.3f s\n", "main road", seconds);
  std::printf("  %-36s %8.1f MB\n", "bytes written", static_cast<double>(written) / 1e6);
  std::printf("  %-36s %8.3f s\n", "cp of as many bytes", copy);
  std::printf("  %-36s %8.2f (target <= 3)\n", "ratio", copy > 0 ? seconds / copy : 0.0);
  std::printf("  %-36s %8ld MB\n", "peak memory so far", PeakMegabytes());
  fsys::remove_all(work);
  return true;
}

int Main(const char* argv0) {
  const fsys::path build = fsys::canonical(fsys::path(argv0)).parent_path();
  const fsys::path data = build / "bench-data";
  const fsys::path tool = build.parent_path().parent_path() / "shared" / "tools" / "wos-synth";
  const fsys::path small = data / "conversion-5000.txt", large = data / "conversion-50000.txt";
  if (!MakeExport(tool, 5000, small) || !MakeExport(tool, 50000, large)) {
    std::fprintf(stderr, "cannot run %s\n", tool.c_str());
    return 1;
  }
  std::printf("peak memory at start %ld MB\n", PeakMegabytes());
  bool ok = RunCase(small, data / "conversion-work");
  ok = ok && RunCase(large, data / "conversion-work");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace vellorin

int main(int, char** argv) { return vellorin::Main(argv[0]); }
