// Line output and its destinations: the screen while the console switch is
// on, the alternate channel's file and the print channel's file while each
// is on. Every line output is CR LF followed by its texts, so a file
// written this way begins with an empty line. The alternate channel ends
// its file with one 0x1A when it closes it; the print channel does not.
// A channel file's lines are gathered and written in large pieces, and
// whatever is gathered is written when the channel is switched off, when
// the program waits for a key and when the file is closed, which every
// end of a run does; so a run that ends early leaves everything written
// so far in the files. A write that fails is the failure of its file:
// "TERM" 2013 (alternate) or 2014 (print), "Write error", Quit; what else
// goes to that file is dropped until the channel is given another.
#ifndef VELLORIN_CONSOLE_CHANNELS_H_
#define VELLORIN_CONSOLE_CHANNELS_H_

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "tables/failure.h"
#include "tables/file_system.h"

namespace vellorin {

class Channels {
 public:
  Channels(Console& console, FileSystem& fs, FailureSink& sink)
      : console_(console), fs_(fs), sink_(sink) {}
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  // CR LF, then the texts with one blank between each two.
  void LineOut(std::initializer_list<std::string_view> texts);
  void LineOut(std::string_view text) { LineOut({text}); }
  void LineOut() { LineOut(std::initializer_list<std::string_view>{}); }
  // The texts with one blank between each two, no line end.
  void LineOutNoEol(std::string_view text);

  // Switch values: "on" in any case turns a switch on, a text beginning
  // with "off" in any case turns it off, anything else leaves it.
  void SetConsole(std::string_view value) { Switch(value, &console_on_); }
  // A channel switched off writes what it has gathered: its file is whole
  // until the channel is switched on again.
  void SetAlternate(std::string_view value) { SwitchChannel(value, alternate_); }
  void SetPrint(std::string_view value) { SwitchChannel(value, print_); }
  bool console_on() const { return console_on_; }
  bool alternate_on() const { return alternate_.on; }
  bool print_on() const { return print_.on; }

  // Names the channel's file: the current one is closed (the alternate
  // channel writing 0x1A into it first), then the named file is created or
  // emptied. An empty name leaves the channel without a file. A name
  // without extension gets ".txt" (alternate) or ".prn" (print).
  void SetAlternateFile(std::string_view name);
  void SetPrintFile(std::string_view name);
  bool alternate_has_file() const { return alternate_.file != nullptr; }
  bool print_has_file() const { return print_.file != nullptr; }

  // The key wait: the prompt by line output ("Press any key to
  // continue..." when none is given), one key, a printable key echoed.
  // Returns the key's code.
  int KeyWait(const std::string* prompt = nullptr);

  // End of the process: both channel files closed, the alternate one
  // with its 0x1A.
  void CloseAll();

 private:
  struct Channel {
    bool on = false;
    std::string name;
    std::unique_ptr<File> file;
    uint64_t offset = 0;            // where the gathered bytes go
    std::string gathered;
    bool pending_fallback = false;  // print channel: try "LPT1" next time
    int code = 0;                   // the channel's own failure code
    bool lost = false;              // a write failed: the rest is dropped
  };

  static void Switch(std::string_view value, bool* flag);
  void SwitchChannel(std::string_view value, Channel& channel);
  void Emit(const std::string& bytes);
  void WriteTo(Channel& channel, std::string_view bytes);
  void Flush(Channel& channel);
  void Close(Channel& channel, bool end_byte);
  void OpenFile(Channel& channel, std::string name, int code, bool print);

  Console& console_;
  FileSystem& fs_;
  FailureSink& sink_;
  bool console_on_ = true;
  Channel alternate_;
  Channel print_;
};

}  // namespace vellorin

#endif  // VELLORIN_CONSOLE_CHANNELS_H_
