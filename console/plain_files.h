// Byte-level operations on plain files: exists, open for reading, create,
// read, write, close, erase. Reads and writes are buffered here (the
// stages read and write in blocks of 100 or 512 bytes); every byte reaches
// the file by close.
//
// A file that cannot be opened, created, read or written is a failure of
// that file, raised as subsystem "FILE" with the codes the table files use:
//
//   open    1001  Open error    Quit, Retry, Default (the handle is -1,
//                                and reads with it give nothing)
//   create  1004  Create error  Quit, Retry, Default (the handle is -1,
//                                and writes with it do nothing)
//   read    1010  Read error    Quit, Retry, Default (the file reads as
//                                ended after what was read)
//   write   1011  Write error   Quit
//   remove  1013  Erase error   Quit, Retry
//
// A buffered write reports its failure when the bytes are written (at a
// later write, a read or the close), naming its own file; what follows for
// that file is dropped. The exists test and the erase before a file is
// made anew report nothing.
#ifndef VELLORIN_CONSOLE_PLAIN_FILES_H_
#define VELLORIN_CONSOLE_PLAIN_FILES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "tables/failure.h"
#include "tables/file_system.h"

namespace vellorin {

class PlainFiles {
 public:
  PlainFiles(FileSystem& fs, FailureSink& sink) : fs_(fs), sink_(sink) {}
  // Writes what is pending without a word: the run's end has closed every
  // file already, reporting.
  ~PlainFiles();
  PlainFiles(const PlainFiles&) = delete;
  PlainFiles& operator=(const PlainFiles&) = delete;

  bool Exists(const std::string& pattern) { return fs_.Exists(pattern); }
  // Read-only at the first byte; -1 after Default.
  int Open(const std::string& name);
  // Created empty (or emptied) and held alone until closed; -1 after
  // Default.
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
  // Deletes exactly that name; 0 done, -1 not done. Nothing is reported:
  // the stages erase a file just before they make it anew.
  int Erase(const std::string& name) { return fs_.Remove(name) == 0 ? 0 : -1; }
  // Removes a file that an earlier run left. A file that is not there is
  // no failure; one that stays raises "Erase error".
  void Remove(const std::string& name);
  void CloseAll();

 private:
  struct Handle {
    std::string name;
    std::unique_ptr<File> file;
    uint64_t position = 0;  // logical position of the next read or write
    // Read-ahead: bytes [buffer_start, buffer_start + buffer.size()).
    std::string buffer;
    uint64_t buffer_start = 0;
    bool ended = false;  // a failed read was given up: nothing more comes
    // Write-behind: pending bytes starting at pending_start.
    std::string pending;
    uint64_t pending_start = 0;
    bool lost = false;  // a write failed: the rest is dropped
  };
  int Keep(Handle h);
  void Fill(Handle& h);
  void Flush(Handle& h);
  Answer Raise(int code, int generic, const std::string& name, int platform, bool can_retry,
               bool can_default, const char* operation);

  FileSystem& fs_;
  FailureSink& sink_;
  std::map<int, Handle> handles_;
  int next_handle_ = 5;
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_PLAIN_FILES_H_
