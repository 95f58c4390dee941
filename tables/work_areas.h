// The numbered work areas (1 to kMaxAreas) in which tables are open, and
// the current one. An area holds at most one table; no two areas hold
// tables with the same alias. At start area 1 is current and all are empty.
//
//   empty --Use/Create(open)--> holds table --Close*/Use--> empty
//
// The current area changes only by Select and by CloseAll (to area 1).
#ifndef VELLORIN_TABLES_WORK_AREAS_H_
#define VELLORIN_TABLES_WORK_AREAS_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table.h"
#include "tables/table_env.h"

namespace vellorin {

class WorkAreas {
 public:
  static constexpr int kMaxAreas = 16;

  explicit WorkAreas(const TableEnv& env) : env_(env) {}
  ~WorkAreas();
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  TableEnv& env() { return env_; }

  int CurrentArea() const { return current_; }
  // Makes an area current; numbers outside 1..kMaxAreas change nothing.
  void Select(int area);
  // The area given as text: leading blanks skipped, then its leading
  // digits; text without a digit changes nothing.
  void Select(std::string_view text);

  Table* Current() { return areas_[current_].get(); }
  Table* At(int area);  // nullptr when empty or out of range
  // The table of the current area, or the "DBCMD" 2001 "Workarea not in
  // use" failure naming `operation` and then nullptr.
  Table* Need(const char* operation) { return NeedIn(current_, operation); }
  // The same for any area, which does not become current. A stage takes
  // each table this way where it first uses it: an open that was given up
  // ("Default", or a table another process holds) leaves the area empty,
  // and the stage then stops in this failure, never in silence.
  Table* NeedIn(int area, const char* operation);

  // Opens a table in the current area after closing what is there
  // (DBUSEAREA). An alias in use in another area raises "DBCMD" 1011 and
  // the area stays empty. True when the table is open.
  bool Use(std::string name);
  // The same for any area, which does not become current.
  bool UseIn(int area, std::string name, const char* operation = "DBUSEAREA");
  // DBCREATE: closes the current area's table when `open` is set, creates
  // the table, and opens it there when asked. True when created (and
  // opened, when asked).
  bool Create(std::string name, const std::vector<FieldDef>& fields, bool open,
              const char* operation = "DBCREATE");

  void CloseCurrent();
  void Close(int area);
  // Closes every table; area 1 becomes current, unless no table was open.
  void CloseAll();

  // The lowest-numbered empty area, 0 when all are in use.
  int LowestEmpty() const;
  // The area holding the table with this alias, 0 when none.
  int FindAlias(std::string_view alias) const;

 private:
  TableEnv env_;
  std::array<std::unique_ptr<Table>, kMaxAreas + 1> areas_;  // [0] unused
  int current_ = 1;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_WORK_AREAS_H_
