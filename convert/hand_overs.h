// What one stage hands a later one in memory, and the one rule for when
// the later stage may take it instead of reading the file it stands for.
//
// The rule. Each hand-over stands for one file and carries a stamp, which
// answers two questions: whether the hand-over matches its file
// (MatchesFile), and whether its user may take it (MayTake: it matches its
// file, and the runtime takes hand-overs).
// - Its maker seals the stamp once what the hand-over holds is whole and
//   equal to the file: after the file is closed, and only when no failure
//   was given up while the file was written (the maker may decide that a
//   failure does not matter; the list says where). A failure answered
//   "Retry" is not given up: its operation is repeated whole, and leaves
//   what a run without the failure leaves. Sealing notes the file's change
//   count, which counts every write, truncation, creation, removal and
//   rename of the file through the runtime's file system
//   (tables/change_counts.h), and the file's mark (its size, times and
//   inode, tables/file_system.h), which shows what another program did to
//   it. A file whose mark cannot be had is not sealed.
//   Every maker seals through a HandOverSeal (below), made as it opens the
//   file and finished once the file is closed: this part of the rule
//   stands there once for all of them. What a maker requires besides (a
//   table made from empty, or whole, its records in order) it hands to the
//   seal's Finish; a maker for which no failure given up matters says so
//   with FinishWhateverFailures, and the list says why.
// - The hand-over matches its file while the count and the mark are what
//   was noted: neither a stage nor another program has touched the file
//   since. Its user takes it only where it may take it; otherwise it reads
//   the file as it now is, and must make the same of it. What the user
//   checks of the file besides (its record count) sends it to the file as
//   well, never to an assert: another program can make any of it false.
// - A stage between the two that writes the file but leaves what the
//   hand-over holds as it was renews the stamp at its end (StampRenewal,
//   which seals through a HandOverSeal too), if the hand-over matched its
//   file at the stage's start and no failure was given up meanwhile.
//   Every such stage is named in the list.
// - The runtime can decline the hand-overs (Runtime::DeclineHandOvers): the
//   makers still make them, the users never take them, and every stage
//   reads its files. Tests run whole programs both ways for the same files.
//   Two hand-overs hold what is in no file, so the runtime never declines
//   them: their users take them wherever they match their file, and
//   without them make what they can of the file. The list names them.
// - In the sanitized build every hand-over that a user takes is compared
//   with what the road through its file gives (hand_over_checks.h), and a
//   difference ends the process: every test checks this rule.
//
// The hand-overs, in the order they are made:
//
// The lines of data2.txt (LineTags, line_tags.h), stamped on data2.txt:
//   which lines the pre-processing broke, ending them with the split
//   marker. Made and sealed by the pre-processing (preprocess.cc). Taken
//   by the line table load (line_table.cc) for the line table's records,
//   and, through the load's lengths of the lines, by the passes over the
//   line table (line_cursor.h), which read the lines' values from this
//   file a quarter of data.dbf's size.
// The line table (LineTags), stamped on data.dbf: each record's tag, the
//   length of its line in data2.txt and the breaks above. Made by the load
//   and sealed once data.dbf is closed, when the load made the whole table
//   from empty out of a line file that matched its stamp. Taken by the
//   document, multi-line, address and reference passes (line_cursor.h, and
//   the reference pass's count of the references to come). Let go after
//   the reference pass.
//   The breaks are in no file: in data2.txt and data.dbf a break looks
//   like an export whose own text ends a line with "|||" before a
//   continuation line, and the files cannot tell the two apart exactly
//   (the pre-processing breaks at every 100 bytes of the export, but what
//   it deletes and joins on the way leaves no trace of where those lie).
//   So the runtime never declines the breaks: the passes take them while
//   the line table matches its stamp, also where they read the tags and
//   values from data.dbf. Without them (a failure given up in the
//   pre-processing or the load, or data.dbf changed since), a "|||" at a
//   line's end before a continuation line is taken for a break.
// The document keys (DocumentKeys, document_keys.h), stamped on core.dbf:
//   the key of each record of core. Made by the document pass from an
//   empty core and sealed once core is closed. Taken by the address and
//   reference passes. The multi-line pass between them writes core's other
//   fields and its memo file, never a key or a record, and renews the
//   stamp. Let go after the reference pass.
// The whole lists (WholeLists, whole_lists.h), stamped on core.dbf: the
//   keyword and category lists longer than core's fields. Made by the
//   multi-line pass and sealed once core is closed, whatever failures were
//   given up (the one FinishWhateverFailures): the split takes a list only
//   for a record whose field holds the list's beginning, which a failed
//   write of that record does not leave.
//   Taken by the keyword split; the address and reference passes between
//   them only read core. What these lists hold past the fields is in no
//   file, so the runtime never declines them: reading core instead, the
//   split makes records of the cut lists.
// The references (HandedReferences, maps/handed_references.h), stamped on
//   cr.dbf: cr's records gathered by name group as the journal selection's
//   walk over cr gathers them, with that walk's changes to cr. Made by the
//   reference pass through the runtime's reference sink, when one is
//   installed, and sealed once cr is closed, when every record came in
//   order and cr has no memo field. Taken by the journal selection. The
//   keyword split, the self-references, the abstracts, the category
//   profile and the threshold's return between them do not write cr.
#ifndef VELLORIN_CONVERT_HAND_OVERS_H_
#define VELLORIN_CONVERT_HAND_OVERS_H_

#include <cstdint>

#include "tables/file_system.h"

namespace vellorin {

class Runtime;

// The stamp of one hand-over: sealed by its maker, asked by its user.
class HandOverStamp {
 public:
  // What the hand-over holds is whole and equal to `file` (a name that
  // lives as long as the program), which is closed. Left void when the
  // file's mark cannot be had. Makers call it through a HandOverSeal, which
  // asks first whether a failure was given up.
  void Seal(Runtime& rt, const char* file);
  // The hand-over is being made anew, or is let go.
  void Void() { file_ = nullptr; }
  // The user: whether it may take the hand-over instead of reading the
  // file. The runtime takes hand-overs, and the hand-over matches its file.
  bool MayTake(Runtime& rt) const;
  // Sealed, and the file unchanged since: the same change count and the
  // same mark (one that cannot be had is another file). For what is in no
  // file, which the runtime never declines, this is all the user asks.
  bool MatchesFile(Runtime& rt) const;

 private:
  friend class StampRenewal;

  const char* file_ = nullptr;  // null until sealed
  uint64_t changes_ = 0;        // the file's change count at the seal
  FileMark mark_;               // and its mark
};

// The maker's seal of a stamp: made when the maker opens the file (before
// anything of it is written), finished once the file is closed. It notes
// the failures given up so far, and seals only if none was given up in
// between. Nothing is sealed unless Finish says so: a run that unwinds past
// the maker leaves the stamp as it was.
class HandOverSeal {
 public:
  HandOverSeal(Runtime& rt, HandOverStamp& stamp, const char* file);
  HandOverSeal(const HandOverSeal&) = delete;
  HandOverSeal& operator=(const HandOverSeal&) = delete;

  // The file is closed: seals the stamp when what the maker requires
  // besides holds (`whole`) and no failure was given up since the seal
  // was made.
  void Finish(bool whole = true);
  // Seals the stamp whatever failures were given up: only for a hand-over
  // that a given-up failure cannot make unequal to its file (the list at
  // the top names it, and why).
  void FinishWhateverFailures();

 private:
  Runtime& rt_;
  HandOverStamp& stamp_;
  const char* file_;
  uint64_t failures_;  // given up before the seal was made
};

// The renewal of a stamp by a stage that writes its file but leaves what
// the hand-over holds as it was: made as the stage begins, finished at its
// end once the file is closed.
class StampRenewal {
 public:
  StampRenewal(Runtime& rt, HandOverStamp& stamp);
  StampRenewal(const StampRenewal&) = delete;
  StampRenewal& operator=(const StampRenewal&) = delete;

  // Renews the stamp when the hand-over matched its file as the stage
  // began and no failure has been given up since.
  void Finish();

 private:
  HandOverStamp& stamp_;
  bool stood_;
  HandOverSeal seal_;  // on the file the stamp was sealed on, if any
};

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_HAND_OVERS_H_
