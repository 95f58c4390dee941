// What the benchmarks share: a stopwatch, processor time and peak memory
// of this process, a file system that counts the calls and bytes that pass
// through it, the synthetic exports they run on (made once and kept under
// bench-data beside the binaries, by ../shared/tools/wos-synth or else by
// the tests' generator) and shell commands with their output.
#ifndef VELLORIN_BENCH_BENCH_SUPPORT_H_
#define VELLORIN_BENCH_BENCH_SUPPORT_H_

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tables/failure.h"
#include "tests/support/shell.h"
#include "tests/support/synthetic_export.h"
#include "tables/file_system.h"

namespace vellorin::bench {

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
inline CpuTime Cpu() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

inline long PeakMegabytes() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The calls that reach the files, and their bytes.
struct IoCount {
  uint64_t calls = 0;  // opens, creates, reads, writes, sizes, truncations, removals, marks
  uint64_t read = 0, written = 0;
};

// Passes everything to another file system and counts what passes.
class CountingFileSystem : public FileSystem {
 public:
  explicit CountingFileSystem(FileSystem& base) : base_(base) {}
  const IoCount& count() const { return count_; }

  int DoOpen(const std::string& name, bool writable, bool exclusive,
             std::unique_ptr<File>* out) override {
    ++count_.calls;
    return Wrap(base_.Open(name, writable, exclusive, out), out);
  }
  int DoCreate(const std::string& name, bool exclusive, std::unique_ptr<File>* out) override {
    ++count_.calls;
    return Wrap(base_.Create(name, exclusive, out), out);
  }
  bool DoExists(const std::string& pattern) override {
    ++count_.calls;
    return base_.Exists(pattern);
  }
  int DoRemove(const std::string& name) override {
    ++count_.calls;
    return base_.Remove(name);
  }
  int DoMark(const std::string& name, FileMark* mark) override {
    ++count_.calls;
    return base_.Mark(name, mark);
  }
  int DoRename(const std::string& from, const std::string& to) override {
    ++count_.calls;
    return base_.Rename(from, to);
  }

 private:
  class CountingFile : public File {
   public:
    CountingFile(std::unique_ptr<File> inner, IoCount& count)
        : inner_(std::move(inner)), count_(count) {}
    int DoReadAt(uint64_t o, void* b, size_t n, size_t* got) override {
      ++count_.calls;
      const int rc = inner_->ReadAt(o, b, n, got);
      count_.read += *got;
      return rc;
    }
    int DoWriteAt(uint64_t o, const void* b, size_t n) override {
      ++count_.calls;
      count_.written += n;
      return inner_->WriteAt(o, b, n);
    }
    int DoSize(uint64_t* s) override {
      ++count_.calls;
      return inner_->Size(s);
    }
    int DoTruncate(uint64_t s) override {
      ++count_.calls;
      return inner_->Truncate(s);
    }
    int DoSync() override { return inner_->Sync(); }

   private:
    std::unique_ptr<File> inner_;
    IoCount& count_;
  };

  int Wrap(int rc, std::unique_ptr<File>* out) {
    if (rc == 0) *out = std::make_unique<CountingFile>(std::move(*out), count_);
    return rc;
  }

  FileSystem& base_;
  IoCount count_;
};

// The build folder, the folder the benchmarks keep their inputs in, and
// the shared tools.
struct Places {
  fsys::path build;  // where the benchmarks and the program are built
  fsys::path data;   // bench-data there
  fsys::path tools;  // ../shared/tools of the project
};
inline Places FindPlaces(const char* argv0) {
  const fsys::path build = fsys::canonical(fsys::path(argv0)).parent_path();
  return {build, build / "bench-data", build.parent_path().parent_path() / "shared" / "tools"};
}

// Failures of table operations in a benchmark are printed and given up.
class PrintingSink : public FailureSink {
 public:
  Answer Raise(const Failure& f) override {
    std::fprintf(stderr, "failure %s/%d %s%s\n", f.subsystem.c_str(), f.code,
                 f.file_name.c_str(), f.operation.c_str());
    return Answer::kDefault;
  }
};

// A synthetic export of `records` records (seed 1, pool of 1,000
// journals), made once: by ../shared/tools/wos-synth where the project
// has it beside it, so figures compare with those measured before, else
// by the project's own generator of the tests. False when neither runs.
inline bool MakeExport(const Places& places, int records, const fsys::path& file) {
  if (fsys::exists(file)) return true;
  fsys::create_directories(file.parent_path());
  Stopwatch watch;
  const fsys::path part = file.string() + ".part";
  const fsys::path tool = places.tools / "wos-synth";
  const bool shared = fsys::exists(tool);
  if (shared) {
    const std::string command = "python3 '" + tool.string() + "' --records " +
                                std::to_string(records) + " --seed 1 --journals 1000 --out '" +
                                part.string() + "'";
    if (std::system(command.c_str()) != 0) return false;
  } else {
    // In a child, so the export's bytes never count in this process's peak
    // memory.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      std::ofstream out(part, std::ios::binary);
      out << SyntheticExport({.records = records, .seed = 1, .journals = 1000});
      out.close();
      ::_exit(out ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return false;
    }
  }
  fsys::rename(part, file);
  std::printf("(made %s with %s in %.1f s)\n", file.filename().c_str(),
              shared ? "wos-synth" : "the project's generator", watch.Seconds());
  return true;
}

using vellorin::Shell;

inline double Megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace vellorin::bench

#endif  // VELLORIN_BENCH_BENCH_SUPPORT_H_
