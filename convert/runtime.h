// The runtime of one run: it owns the work areas, the memory variables,
// the channels, the plain files, the settings, the procedure stack, the
// failure handler and what stages hand over in memory, and holds the
// console and the clock. The file system it is given it wraps to count
// each file's changes, and hands that on to everything it builds, so that
// every write of the run is counted. Every procedure and stage takes it
// first and works on its facilities.
#ifndef VELLORIN_CONVERT_RUNTIME_H_
#define VELLORIN_CONVERT_RUNTIME_H_

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "console/channels.h"
#include "console/console.h"
#include "console/failure_handler.h"
#include "console/plain_files.h"
#include "console/procedures.h"
#include "convert/hand_overs.h"
#include "convert/line_tags.h"
#include "convert/text_rules.h"
#include "convert/document_keys.h"
#include "convert/variables.h"
#include "convert/whole_lists.h"
#include "tables/change_counts.h"
#include "tables/clock.h"
#include "tables/file_system.h"
#include "tables/table.h"
#include "tables/work_areas.h"

namespace vellorin {

// Takes the records of cr as the reference pass completes them, so that a
// later stage can have them without reading the table back.
class ReferenceSink {
 public:
  virtual ~ReferenceSink() = default;
  // The pass begins: whatever an earlier one handed over is void.
  virtual void Start() = 0;
  // cr is open for the pass with `fields`; about `expected` records, most
  // likely fewer, will follow.
  virtual void Open(const std::vector<FieldDef>& fields, size_t expected) = 0;
  // Record `recno` of cr, whole (deletion flag first), as the pass leaves it.
  virtual void Take(int64_t recno, std::string_view record) = 0;
  // The pass is over and cr closed: it holds what was taken, unless a
  // failure was given up on the way.
  virtual void Finish() = 0;
};

// Hands the memory that the stages freed back to the system instead of
// keeping it with the allocator: the stages that take much memory, the
// reference pass and the journal selection, then run beside no more than
// what they keep.
void ReleaseFreedMemory();

class Runtime {
 public:
  Runtime(Console& console, FileSystem& fs, Clock& clock);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Console& console() { return console_; }
  Channels& channels() { return channels_; }
  PlainFiles& files() { return files_; }
  WorkAreas& areas() { return areas_; }
  Variables& vars() { return vars_; }
  FailureHandler& failures() { return failures_; }
  ProcedureStack& procedures() { return procedures_; }
  FileSystem& fs() { return fs_; }
  TableEnv& env() { return env_; }
  // The change count of each file, for the stamps of the hand-overs.
  const ChangeCountingFileSystem& file_changes() const { return fs_; }

  // What stages hand over in memory (convert/hand_overs.h says who makes
  // each, who takes it, and when it stands for its file).
  // The breaks of data2.txt's lines, and the tags of the line table.
  LineTags& line_tags() { return line_tags_; }
  // The keys of core's records as the document pass wrote them.
  DocumentKeys& document_keys() { return document_keys_; }
  // The keyword and category lists longer than core's fields, from the
  // multi-line pass to the keyword split.
  WholeLists& whole_lists() { return whole_lists_; }
  // Where the reference pass hands its records; none unless installed.
  ReferenceSink* reference_sink() const { return reference_sink_; }
  void set_reference_sink(ReferenceSink* sink) { reference_sink_ = sink; }
  // Whether stages take what earlier ones hand over. Declined, every
  // stage reads its files: the other road to the same outputs, for tests.
  bool takes_hand_overs() const { return takes_hand_overs_; }
  void DeclineHandOvers() { takes_hand_overs_ = false; }

  // The decimals setting: 2 at start, 6 from the cosine stage on.
  int decimals() const { return decimals_; }
  void set_decimals(int d) { decimals_ = d; }

  // One activation of a procedure: its frame in the chain, and the owner
  // of the variables it creates, which go when it returns.
  class Procedure {
   public:
    Procedure(Runtime& rt, std::string name,
              std::source_location where = std::source_location::current());
    ~Procedure();
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

   private:
    Runtime& rt_;
    int id_;
  };

  // Records the source line being executed by the innermost procedure.
  void At(std::source_location where = std::source_location::current()) {
    procedures_.SetLine(static_cast<int>(where.line()));
  }

  // Reads a name: the current table's field of that name, else the memory
  // variable, else the "Variable does not exist" failure.
  Value Read(std::string_view name);
  // Assigns a memory variable (never a field).
  void Assign(std::string_view name, Value value);
  // Table operations on the current work area: the current table, or the
  // "Workarea not in use" failure naming the operation (nullptr after it).
  Table* Need(const char* operation) { return areas_.Need(operation); }
  Table* NeedIn(int area, const char* operation) { return areas_.NeedIn(area, operation); }
  // The table of `area` where a stage's first use of it reads or assigns
  // its field `name`: with no table there, the failure of a name that is
  // neither a field nor a variable ("Variable does not exist"; "Retry"
  // looks again), and nullptr after it.
  Table* NeedFieldIn(int area, std::string_view name);

  // Close-all, clear-memory and clear-all.
  void CloseAll() { areas_.CloseAll(); }
  void ClearMemory() { vars_.ClearMemory(); }
  void ClearAll();

  // Screen operations of the procedures.
  void ClearScreen() { console_.Clear(); }
  void Say(int row, int col, std::string_view text) { console_.Say(row, col, text); }
  // One-field input for the memory variable `name` (which must exist).
  void Input(int row, int col, std::string_view question, std::string_view name);
  int KeyWait(const std::string* prompt = nullptr) { return channels_.KeyWait(prompt); }
  // Lets the keyboard be looked at while a stage works.
  void Poll() { console_.Poll(); }

  // The end of the process: every table closed, then the channel files
  // (the alternate one with its 0x1A) and the plain files. A "Quit" on the
  // way leaves the rest open: a second call, once the failures are
  // answered quietly, closes it.
  void Finish();

 private:
  Answer RaiseNoVariable(std::string_view name);
  int CurrentOwner() const { return activations_.empty() ? 0 : activations_.back(); }

  Console& console_;
  ChangeCountingFileSystem fs_;
  Clock& clock_;
  ProcedureStack procedures_;
  FailureHandler failures_;
  TableEnv env_;
  WorkAreas areas_;
  Variables vars_;
  Channels channels_;
  PlainFiles files_;
  LineTags line_tags_;
  DocumentKeys document_keys_;
  WholeLists whole_lists_;
  ReferenceSink* reference_sink_ = nullptr;
  bool takes_hand_overs_ = true;
  int decimals_ = 2;
  std::vector<int> activations_;
  int next_activation_ = 1;
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_RUNTIME_H_
