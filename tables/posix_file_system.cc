// The real file system: POSIX calls on files of one directory. Exclusive
// opening takes an advisory lock (flock), so a second process working in
// the same folder finds the file held.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "tables/clock.h"
#include "tables/file_system.h"

namespace vellorin {
namespace {

// A missing file becomes kMissing; every other errno value passes through unchanged.
int PlatformCode(int err) { return err == ENOENT ? kMissing : err; }

// Whole seconds are scaled to nanoseconds and the fraction added, so 2 s and 5 ns give 2000000005.
int64_t Nanoseconds(const struct timespec& t) {
  return int64_t{t.tv_sec} * 1000000000 + int64_t{t.tv_nsec};
}

// Owns the descriptor it is given and closes it when destroyed.
class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  // Loops until n bytes are read or the file ends. An interrupted call is retried. On an error,
  // *got still reports the bytes read before it.
  int DoReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done,
                          static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return errno;
      }
      // End of file is not an error: the method returns 0 with *got below n, so a caller that
      // needs n bytes must compare *got itself.
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return 0;
  }

  // Loops until all n bytes are written. An interrupted call is retried; any other error is
  // returned as its errno.
  int DoWriteAt(uint64_t offset, const void* buf, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                           static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // A write that accepts no bytes would loop forever, so it is reported as a full device.
      if (r == 0) return ENOSPC;
      done += static_cast<size_t>(r);
    }
    return 0;
  }

  int DoSize(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    *size = static_cast<uint64_t>(st.st_size);
    return 0;
  }

  int DoTruncate(uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
  }

  // Flushes the file's data, which fdatasync does without forcing every metadata update.
  int DoSync() override { return ::fdatasync(fd_) == 0 ? 0 : errno; }

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  // A trailing slash is added so Path can simply concatenate. An empty root stays empty, so names
  // resolve against the working directory.
  explicit PosixFileSystem(std::string root) : root_(std::move(root)) {
    if (!root_.empty() && root_.back() != '/') root_ += '/';
  }

  int DoOpen(const std::string& name, bool writable, bool exclusive,
             std::unique_ptr<File>* out) override {
    // Without O_CREAT, a file that is not there fails with ENOENT and is reported as kMissing.
    int fd = ::open(Path(name).c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return PlatformCode(errno);
    return Finish(fd, exclusive, false, out);
  }

  int DoCreate(const std::string& name, bool exclusive,
               std::unique_ptr<File>* out) override {
    // Not O_TRUNC: a file another process holds must survive the attempt.
    int fd = ::open(Path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return PlatformCode(errno);
    return Finish(fd, exclusive, true, out);
  }

  bool DoExists(const std::string& pattern) override {
    // Only '*' and '?' make a pattern wild. A plain name is a single stat, with no directory scan.
    const bool wild = pattern.find_first_of("*?") != std::string::npos;
    if (!wild) return IsVisiblePlainFile(pattern);
    DIR* dir = ::opendir(root_.empty() ? "." : root_.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (struct dirent* e = ::readdir(dir)) {
      // FNM_PERIOD keeps wildcards from matching a leading dot. IsVisiblePlainFile also rejects
      // dot files and anything that is not a regular file.
      if (::fnmatch(pattern.c_str(), e->d_name, FNM_PERIOD) == 0 &&
          IsVisiblePlainFile(e->d_name)) {
        found = true;
        break;
      }
    }
    ::closedir(dir);
    return found;
  }

  int DoRemove(const std::string& name) override {
    return ::unlink(Path(name).c_str()) == 0 ? 0 : PlatformCode(errno);
  }

  int DoRename(const std::string& from, const std::string& to) override {
    return ::rename(Path(from).c_str(), Path(to).c_str()) == 0 ? 0 : PlatformCode(errno);
  }

  // Size, both timestamps, device and inode together let a caller tell whether a file changed or
  // was replaced.
  int DoMark(const std::string& name, FileMark* mark) override {
    struct stat st;
    if (::stat(Path(name).c_str(), &st) != 0) return PlatformCode(errno);
    mark->size = static_cast<uint64_t>(st.st_size);
    mark->modified_ns = Nanoseconds(st.st_mtim);
    mark->changed_ns = Nanoseconds(st.st_ctim);
    mark->device = static_cast<uint64_t>(st.st_dev);
    mark->inode = static_cast<uint64_t>(st.st_ino);
    return 0;
  }

 private:
  std::string Path(const std::string& name) const { return root_ + name; }

  // Hidden files (a leading dot) and anything but a regular file do not
  // count as present.
  bool IsVisiblePlainFile(const std::string& name) const {
    if (name.empty() || name[0] == '.') return false;
    struct stat st;
    return ::stat(Path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  // The lock is taken before truncating, so a file held by another process is never emptied. Each
  // failure closes the descriptor, and *out is set only on success.
  static int Finish(int fd, bool exclusive, bool truncate, std::unique_ptr<File>* out) {
    if (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      // A conflicting lock held elsewhere becomes kHeld; other flock errors return their errno.
      return err == EWOULDBLOCK ? kHeld : err;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
      int err = errno;
      ::close(fd);
      return err;
    }
    *out = std::make_unique<PosixFile>(fd);
    return 0;
  }

  std::string root_;
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem(const std::string& root) {
  return std::make_unique<PosixFileSystem>(root);
}

Date SystemClock::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted; tm_mon 0 gives month 1.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace vellorin
