// The seam between the system and the files of the working directory.
// Every table, memo, index, channel, memory and plain file goes through a
// FileSystem, so tests can wrap it to inject a full disk or a file that
// another process holds. Errors are platform codes: the operating system's
// error number, with kMissing for a file that is not there and kHeld for a
// file that another process holds open.
#ifndef VELLORIN_TABLES_FILE_SYSTEM_H_
#define VELLORIN_TABLES_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace vellorin {

// Platform codes shown in the error box as "(DOS Error n)".
inline constexpr int kMissing = 2;
inline constexpr int kHeld = 32;
// The code of a read that finds a file ending before bytes it must hold
// (a table's counted records, a memo text's end mark): another program cut
// it short, and those bytes can no more be read than from a failing disk.
inline constexpr int kEndedEarly = EIO;

// What the file system tells of a file by its name, without opening it:
// enough to see that the file changed since, whoever changed it, as make
// and ccache see it. Two marks of a file are equal while nobody wrote,
// cut, extended or replaced it; a rewrite in place that keeps the size
// and falls within one tick of the file system's clock is not seen.
struct FileMark {
  uint64_t size = 0;
  int64_t modified_ns = 0;  // the contents' last change
  int64_t changed_ns = 0;   // the last change of the contents or of the entry
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileMark&) const = default;
};

class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to n bytes at offset into buf; *got is the count read (0 at
  // the end). Returns 0 or a platform code.
  [[nodiscard]] int ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) {
    return DoReadAt(offset, buf, n, got);
  }
  // Writes all n bytes at offset. Returns 0 or a platform code (a short
  // write on a full disk reports its error number).
  [[nodiscard]] int WriteAt(uint64_t offset, const void* buf, size_t n) {
    return DoWriteAt(offset, buf, n);
  }
  [[nodiscard]] int Size(uint64_t* size) { return DoSize(size); }
  [[nodiscard]] int Truncate(uint64_t size) { return DoTruncate(size); }
  [[nodiscard]] int Sync() { return DoSync(); }

 private:
  // What a file does, behind the checked calls above: the compiler flags a
  // dropped result of those, and not of a virtual call.
  virtual int DoReadAt(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  virtual int DoWriteAt(uint64_t offset, const void* buf, size_t n) = 0;
  virtual int DoSize(uint64_t* size) = 0;
  virtual int DoTruncate(uint64_t size) = 0;
  virtual int DoSync() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file. With exclusive, the file is held by this
  // process alone until closed; a file held by another process gives kHeld.
  [[nodiscard]] int Open(const std::string& name, bool writable, bool exclusive,
                         std::unique_ptr<File>* out) {
    return DoOpen(name, writable, exclusive, out);
  }
  // Creates a file, or empties an existing one, for reading and writing.
  // With exclusive, a file held by another process is left untouched and
  // gives kHeld.
  [[nodiscard]] int Create(const std::string& name, bool exclusive, std::unique_ptr<File>* out) {
    return DoCreate(name, exclusive, out);
  }
  // True when the working directory holds a plain, visible file whose name
  // matches; "*" and "?" are wildcards.
  [[nodiscard]] bool Exists(const std::string& pattern) { return DoExists(pattern); }
  // Deletes exactly that name. Returns 0 or a platform code.
  [[nodiscard]] int Remove(const std::string& name) { return DoRemove(name); }
  // The mark of the file of that name. Returns 0 or a platform code (a
  // file that is not there gives kMissing); a failed call leaves *mark as
  // it was, and is never a mark.
  [[nodiscard]] int Mark(const std::string& name, FileMark* mark) { return DoMark(name, mark); }
  // Gives the file `from` the name `to` in one step, replacing a file of
  // that name (rename(2)): whoever opens `to` finds the old file or the new
  // one, never neither. A file open under `from` stays open, and holds on,
  // under its new name. Returns 0 or a platform code.
  [[nodiscard]] int Rename(const std::string& from, const std::string& to) {
    return DoRename(from, to);
  }

 private:
  // Behind the checked calls above, as for File.
  virtual int DoOpen(const std::string& name, bool writable, bool exclusive,
                     std::unique_ptr<File>* out) = 0;
  virtual int DoCreate(const std::string& name, bool exclusive, std::unique_ptr<File>* out) = 0;
  virtual bool DoExists(const std::string& pattern) = 0;
  virtual int DoRemove(const std::string& name) = 0;
  virtual int DoMark(const std::string& name, FileMark* mark) = 0;
  virtual int DoRename(const std::string& from, const std::string& to) = 0;
};

// Removes a file as it goes out of scope, unless told to keep it: for a
// file that is whole only once a run of steps is done, any of which may
// unwind ("Quit" in an error box).
class RemoveUnlessKept {
 public:
  RemoveUnlessKept(FileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  ~RemoveUnlessKept() {
    // Unwinding or giving up, the failure being told is the one that
    // counts; a file that will not go stays as it was left.
    if (!kept_) static_cast<void>(fs_.Remove(name_));
  }
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  void Keep() { kept_ = true; }

 private:
  FileSystem& fs_;
  std::string name_;
  bool kept_ = false;
};

// The real file system, rooted at a directory (the working directory when
// the root is empty). Exclusive opening is an advisory lock, so a second
// process running in the same folder sees the file as held.
std::unique_ptr<FileSystem> NewPosixFileSystem(const std::string& root = "");

}  // namespace vellorin

#endif  // VELLORIN_TABLES_FILE_SYSTEM_H_
