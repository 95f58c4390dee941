// The parsing of one cited reference, apart from the tables: the split
// marker and the DOI part, the cited journal name with its number-suffix
// rule, and the cited author and year that the post-pass takes from CR.
// Every function works on views and is linear in the length of its text.
#ifndef VELLORIN_CONVERT_REFERENCE_PARSE_H_
#define VELLORIN_CONVERT_REFERENCE_PARSE_H_

#include <string>
#include <string_view>

#include "convert/text_rules.h"

namespace vellorin {

// Where the pre-processing broke a long line.
inline constexpr std::string_view kSplitMarker = "|||";
// Starts the DOI part of a reference; also found at the start of a longer
// word ("DOING"), since the test is on these bytes alone.
inline constexpr std::string_view kDoiMark = ", DOI";
// What a candidate made of numbers only becomes.
inline constexpr std::string_view kPatent = "PATENT";

// Whether Val reads a number above zero from the text.
bool ReadsPositive(std::string_view text);
// The text without its trailing blanks and without its leading blanks,
// tabs, line feeds and carriage returns.
std::string_view TrimBoth(std::string_view text);
// Removes every split marker, left to right without overlap, in place.
void RemoveSplitMarkers(std::string& text);

// A reference text cut at its first ", DOI": `text` is what stands before
// it, `doi` the rest from the "DOI" on. Without the mark the text stays
// whole and `doi` is empty.
struct DoiSplit {
  std::string_view text;
  std::string_view doi;
};
DoiSplit SplitDoi(std::string_view text);

// The cited journal name of a reference text (its DOI part already cut
// off), before any cut to a field width: the third comma element, or the
// second of a reference that begins with "19" or "20", without trailing
// blanks, with a trailing number of up to four characters dropped, or
// "PATENT" when the name begins with a number as well. Empty when none.
// The view points into `text` or at kPatent.
std::string_view JournalCandidate(std::string_view text);

// A stored JOURNALCR value cut after the first blank of its first run of
// three blanks; unchanged without such a run.
std::string_view CutAtThreeBlanks(std::string_view stored);

// The cited author and year of a stored CR value: the part before its
// first comma, and the number read from the four characters that begin two
// after that comma. `found` is false when CR holds no comma.
struct CitedAuthor {
  bool found = false;
  std::string_view author;
  Number year;
};
CitedAuthor ReadCitedAuthor(std::string_view cr);

}  // namespace vellorin

#endif  // VELLORIN_CONVERT_REFERENCE_PARSE_H_
