// A file system that wraps another and fails on request: the n-th write
// from now fails, alone or with every later one, or the disk fills there;
// the n-th read or rename from now fails; named files are held by
// "another process", named files cannot be created, opened or read, from
// their start or from an offset on, or their sizes or marks cannot be
// had. A file that is open while a rename moves it is known by its new
// name from then on: its reads and writes count, and fail, as those of
// that name. Tests use it to drive every failure path.
#ifndef VELLORIN_TABLES_FAULTY_FILE_SYSTEM_H_
#define VELLORIN_TABLES_FAULTY_FILE_SYSTEM_H_

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tables/file_system.h"

namespace vellorin {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // The n-th write from now (1 = the next one) and every later one fail
  // with `error` until Heal(). With a file name, the writes counted are
  // those to that file; the later ones that fail are those to any file.
  void FailWriteNumber(int n, int error = ENOSPC, std::string file = "") {
    Arm(n, error, false, std::move(file));
  }
  // Only the n-th write from now (counted as above) fails; every other one
  // succeeds. A caller that drops that write's result goes on unaware,
  // where a failing disk would tell it at the next write.
  void FailOnlyWriteNumber(int n, int error = ENOSPC, std::string file = "") {
    Arm(n, error, false, std::move(file));
    just_one_ = true;
  }
  // The disk fills at the n-th write from now (counted as above): that
  // write stops half-way and fails, and from then on every write fails
  // with ENOSPC as far as it would reach beyond its file's end, as on a
  // real disk: the bytes up to the end are written, overwriting what is
  // there, until Heal().
  void FillDiskAtWrite(int n, std::string file = "") { Arm(n, ENOSPC, true, std::move(file)); }
  void Heal() {
    writes_left_ = 0;
    failing_ = false;
  }
  void Hold(const std::string& name) { held_.insert(name); }
  void Release(const std::string& name) { held_.erase(name); }
  void ForbidCreate(const std::string& name, int error = EACCES) {
    forbidden_.insert(name);
    create_error_ = error;
  }
  void AllowCreate(const std::string& name) { forbidden_.erase(name); }
  // Opening the named file fails with `error`.
  void ForbidOpen(const std::string& name, int error = EACCES) { unopenable_[name] = error; }
  void AllowOpen(const std::string& name) { unopenable_.erase(name); }
  // Every read of the named file fails with `error`, reading nothing.
  void FailReads(const std::string& name, int error = EIO) { FailReadsFrom(name, 0, error); }
  // Every read of the named file that reaches `offset` fails with `error`,
  // as on a disk that cannot read the file from there: it reads the bytes
  // before the offset, then fails.
  void FailReadsFrom(const std::string& name, uint64_t offset, int error = EIO) {
    unreadable_[name] = {offset, error};
  }
  void HealReads(const std::string& name) { unreadable_.erase(name); }
  // Every Size() of the named file fails with `error`, until HealSizes().
  void FailSizes(const std::string& name, int error = EIO) { unsizable_[name] = error; }
  void HealSizes(const std::string& name) { unsizable_.erase(name); }
  // The mark of the named file cannot be had: Mark() fails with `error`.
  void FailMarks(const std::string& name, int error = EIO) { unmarkable_[name] = error; }
  // Only the n-th read from now (1 = the next one) fails with `error`,
  // reading nothing; every other one succeeds. With a file name, the reads
  // counted are those of that file.
  void FailOnlyReadNumber(int n, int error = EIO, std::string file = "") {
    reads_left_ = n;
    read_error_ = error;
    read_only_ = std::move(file);
  }
  // Only the n-th rename from now (1 = the next one) fails with `error`,
  // renaming nothing; every other one succeeds.
  void FailOnlyRenameNumber(int n, int error = EACCES) {
    renames_left_ = n;
    rename_error_ = error;
  }
  // Runs before every read, with the file's name and the read's offset:
  // another process at work on the files at that moment.
  void BeforeRead(std::function<void(const std::string&, uint64_t)> hook) {
    before_read_ = std::move(hook);
  }
  int writes() const { return writes_; }
  int reads() const { return reads_; }
  int renames() const { return renames_; }
  // The read that was made to fail by its number: its file ("" before it
  // came) and offset.
  const std::string& failed_read_file() const { return failed_read_file_; }
  uint64_t failed_read_offset() const { return failed_read_offset_; }
  // The write that was made to fail: its file ("" before it came), offset
  // and bytes.
  const std::string& failed_file() const { return failed_file_; }
  uint64_t failed_offset() const { return failed_offset_; }
  const std::string& failed_bytes() const { return failed_bytes_; }

  int DoOpen(const std::string& name, bool writable, bool exclusive,
             std::unique_ptr<File>* out) override {
    if (held_.count(name)) return kHeld;
    if (auto it = unopenable_.find(name); it != unopenable_.end()) return it->second;
    std::unique_ptr<File> inner;
    int rc = base_.Open(name, writable, exclusive, &inner);
    if (rc == 0) *out = std::make_unique<FaultyFile>(*this, Known(name), std::move(inner));
    return rc;
  }
  int DoCreate(const std::string& name, bool exclusive,
               std::unique_ptr<File>* out) override {
    if (held_.count(name)) return kHeld;
    if (forbidden_.count(name)) return create_error_;
    std::unique_ptr<File> inner;
    int rc = base_.Create(name, exclusive, &inner);
    if (rc == 0) *out = std::make_unique<FaultyFile>(*this, Known(name), std::move(inner));
    return rc;
  }
  bool DoExists(const std::string& pattern) override { return base_.Exists(pattern); }
  int DoRemove(const std::string& name) override {
    if (held_.count(name)) return EACCES;
    return base_.Remove(name);
  }
  int DoMark(const std::string& name, FileMark* mark) override {
    if (auto it = unmarkable_.find(name); it != unmarkable_.end()) return it->second;
    return base_.Mark(name, mark);
  }
  int DoRename(const std::string& from, const std::string& to) override {
    ++renames_;
    if (held_.count(from) || held_.count(to)) return EACCES;
    if (renames_left_ > 0 && --renames_left_ == 0) return rename_error_;
    const int rc = base_.Rename(from, to);
    if (rc == 0) {
      for (std::string& name : names_) {
        if (name == from) name = to;
      }
    }
    return rc;
  }

 private:
  class FaultyFile : public File {
   public:
    FaultyFile(FaultyFileSystem& fs, size_t id, std::unique_ptr<File> inner)
        : fs_(fs), id_(id), inner_(std::move(inner)) {}
    int DoReadAt(uint64_t o, void* b, size_t n, size_t* got) override {
      ++fs_.reads_;
      *got = 0;
      // A copy: the hook may open files, which grows names_.
      const std::string name = fs_.names_[id_];
      if (fs_.before_read_) fs_.before_read_(name, o);
      if (fs_.reads_left_ > 0 && (fs_.read_only_.empty() || fs_.read_only_ == name) &&
          --fs_.reads_left_ == 0) {
        fs_.failed_read_file_ = name;
        fs_.failed_read_offset_ = o;
        return fs_.read_error_;
      }
      auto it = fs_.unreadable_.find(name);
      if (it == fs_.unreadable_.end() || o + n <= it->second.from) {
        return inner_->ReadAt(o, b, n, got);
      }
      if (o < it->second.from) {
        if (int rc = inner_->ReadAt(o, b, static_cast<size_t>(it->second.from - o), got)) {
          return rc;
        }
      }
      return it->second.error;
    }
    int DoWriteAt(uint64_t o, const void* b, size_t n) override {
      ++fs_.writes_;
      const std::string& name = fs_.names_[id_];
      if (!fs_.failing_ && fs_.writes_left_ > 0 && (fs_.only_.empty() || fs_.only_ == name) &&
          --fs_.writes_left_ == 0) {
        fs_.failing_ = !fs_.just_one_;
        fs_.failed_file_ = name;
        fs_.failed_offset_ = o;
        fs_.failed_bytes_.assign(static_cast<const char*>(b), n);
        // Half a write reaches a disk that fills; the write fails whatever
        // that half gives.
        if (fs_.disk_full_ && n > 1) static_cast<void>(inner_->WriteAt(o, b, n / 2));
        return fs_.write_error_;
      }
      if (!fs_.failing_) return inner_->WriteAt(o, b, n);
      return fs_.disk_full_ ? WriteWhatFits(o, b, n) : fs_.write_error_;
    }
    int DoSize(uint64_t* s) override {
      const auto it = fs_.unsizable_.find(fs_.names_[id_]);
      if (it != fs_.unsizable_.end()) return it->second;
      return inner_->Size(s);
    }
    int DoTruncate(uint64_t s) override { return inner_->Truncate(s); }
    int DoSync() override { return inner_->Sync(); }

   private:
    int WriteWhatFits(uint64_t o, const void* b, size_t n) {
      uint64_t size = 0;
      if (int rc = inner_->Size(&size)) return rc;
      const size_t fits = o >= size ? 0 : static_cast<size_t>(std::min<uint64_t>(n, size - o));
      if (fits > 0) {
        if (int rc = inner_->WriteAt(o, b, fits)) return rc;
      }
      return fits == n ? 0 : ENOSPC;
    }

    FaultyFileSystem& fs_;
    size_t id_;  // its name: names_[id_]
    std::unique_ptr<File> inner_;
  };

  // A new file's place in names_, where its name stays, as renames change it.
  size_t Known(const std::string& name) {
    names_.push_back(name);
    return names_.size() - 1;
  }

  void Arm(int n, int error, bool disk_full, std::string file) {
    writes_left_ = n;
    write_error_ = error;
    disk_full_ = disk_full;
    only_ = std::move(file);
    failing_ = false;
    just_one_ = false;
  }

  FileSystem& base_;
  int writes_left_ = 0;
  int write_error_ = ENOSPC;
  bool disk_full_ = false;  // FillDiskAtWrite rather than FailWriteNumber
  std::string only_;        // the file whose writes are counted, or any
  bool failing_ = false;    // the counted write has come, and later ones fail
  bool just_one_ = false;   // FailOnlyWriteNumber: the counted write alone fails
  std::string failed_file_;
  uint64_t failed_offset_ = 0;
  std::string failed_bytes_;
  int writes_ = 0;
  int create_error_ = EACCES;
  std::set<std::string> held_;
  std::set<std::string> forbidden_;
  std::map<std::string, int> unopenable_;
  std::map<std::string, int> unmarkable_;
  struct Unreadable {
    uint64_t from = 0;
    int error = EIO;
  };
  std::map<std::string, Unreadable> unreadable_;
  std::map<std::string, int> unsizable_;
  int reads_ = 0;
  int reads_left_ = 0;
  int read_error_ = EIO;
  std::string read_only_;  // the file whose reads are counted, or any
  std::string failed_read_file_;
  uint64_t failed_read_offset_ = 0;
  std::function<void(const std::string&, uint64_t)> before_read_;
  int renames_ = 0;
  int renames_left_ = 0;
  int rename_error_ = EACCES;
  // The name of every file opened or made here, in order: files that
  // close keep their place.
  std::vector<std::string> names_;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_FAULTY_FILE_SYSTEM_H_
