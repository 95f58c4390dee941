// Byte-level operations on plain files: exists, open for reading, create,
// read, write, close, erase. None of them reports a failure: an open or
// create that fails gives the handle -1, and reads and writes with -1 do
// nothing. Reads and writes are buffered here (the stages read and write
// in blocks of 100 or 512 bytes); every byte reaches the file by close.
#ifndef VELLORIN_CONSOLE_PLAIN_FILES_H_
#define VELLORIN_CONSOLE_PLAIN_FILES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tables/file_system.h"

namespace vellorin {

class PlainFiles {
 public:
  explicit PlainFiles(FileSystem& fs) : fs_(fs) {}
  ~PlainFiles() { CloseAll(); }
  PlainFiles(const PlainFiles&) = delete;
  PlainFiles& operator=(const PlainFiles&) = delete;

  bool Exists(const std::string& pattern) { return fs_.Exists(pattern); }
  // Read-only at the first byte; -1 when it cannot be opened.
  int Open(const std::string& name);
  // Created empty (or emptied) and held alone until closed; -1 on failure.
  int Create(const std::string& name);
  // Reads up to n bytes into the first bytes of buffer, in place (the
  // buffer must hold n bytes; the rest keeps what it held). Returns the
  // count read: 0 at the end and for handle -1.
  size_t Read(int handle, std::string& buffer, size_t n);
  // Writes the first n bytes of text (all of it when n exceeds it).
  size_t Write(int handle, std::string_view text);
  size_t Write(int handle, std::string_view text, size_t n) {
    return Write(handle, text.substr(0, n));
  }
  void Close(int handle);
  // Deletes exactly that name; 0 done, -1 not done.
  int Erase(const std::string& name) { return fs_.Remove(name) == 0 ? 0 : -1; }
  void CloseAll();

 private:
  struct Handle {
    std::unique_ptr<File> file;
    uint64_t position = 0;  // logical position of the next read or write
    // Read-ahead: bytes [buffer_start, buffer_start + buffer.size()).
    std::string buffer;
    uint64_t buffer_start = 0;
    // Write-behind: pending bytes starting at pending_start.
    std::string pending;
    uint64_t pending_start = 0;
  };
  void Flush(Handle& h);

  FileSystem& fs_;
  std::map<int, Handle> handles_;
  int next_handle_ = 5;
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_PLAIN_FILES_H_
