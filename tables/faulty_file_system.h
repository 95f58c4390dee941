// A file system that wraps another and fails on request: the n-th write
// from now reports a full disk, named files are held by "another process",
// named files cannot be created. Tests use it to drive every failure path.
#ifndef VELLORIN_TABLES_FAULTY_FILE_SYSTEM_H_
#define VELLORIN_TABLES_FAULTY_FILE_SYSTEM_H_

#include <cerrno>
#include <memory>
#include <set>
#include <string>

#include "tables/file_system.h"

namespace vellorin {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // The n-th write from now (1 = the next one) and every later one fail
  // with `error` until Heal().
  void FailWriteNumber(int n, int error = ENOSPC) { writes_left_ = n; write_error_ = error; }
  void Heal() { writes_left_ = 0; }
  void Hold(const std::string& name) { held_.insert(name); }
  void Release(const std::string& name) { held_.erase(name); }
  void ForbidCreate(const std::string& name, int error = EACCES) {
    forbidden_.insert(name);
    create_error_ = error;
  }
  void AllowCreate(const std::string& name) { forbidden_.erase(name); }
  int writes() const { return writes_; }

  int Open(const std::string& name, bool writable, bool exclusive,
           std::unique_ptr<File>* out) override {
    if (held_.count(name)) return kHeld;
    std::unique_ptr<File> inner;
    int rc = base_.Open(name, writable, exclusive, &inner);
    if (rc == 0) *out = std::make_unique<FaultyFile>(*this, std::move(inner));
    return rc;
  }
  int Create(const std::string& name, bool exclusive,
             std::unique_ptr<File>* out) override {
    if (held_.count(name)) return kHeld;
    if (forbidden_.count(name)) return create_error_;
    std::unique_ptr<File> inner;
    int rc = base_.Create(name, exclusive, &inner);
    if (rc == 0) *out = std::make_unique<FaultyFile>(*this, std::move(inner));
    return rc;
  }
  bool Exists(const std::string& pattern) override { return base_.Exists(pattern); }
  int Remove(const std::string& name) override {
    if (held_.count(name)) return EACCES;
    return base_.Remove(name);
  }

 private:
  class FaultyFile : public File {
   public:
    FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> inner)
        : fs_(fs), inner_(std::move(inner)) {}
    int ReadAt(uint64_t o, void* b, size_t n, size_t* got) override {
      return inner_->ReadAt(o, b, n, got);
    }
    int WriteAt(uint64_t o, const void* b, size_t n) override {
      ++fs_.writes_;
      if (fs_.writes_left_ > 0 && --fs_.writes_left_ == 0) {
        fs_.writes_left_ = 1;  // stays failing until healed
        return fs_.write_error_;
      }
      return inner_->WriteAt(o, b, n);
    }
    int Size(uint64_t* s) override { return inner_->Size(s); }
    int Truncate(uint64_t s) override { return inner_->Truncate(s); }
    int Sync() override { return inner_->Sync(); }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<File> inner_;
  };

  FileSystem& base_;
  int writes_left_ = 0;
  int write_error_ = ENOSPC;
  int writes_ = 0;
  int create_error_ = EACCES;
  std::set<std::string> held_;
  std::set<std::string> forbidden_;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_FAULTY_FILE_SYSTEM_H_
