// Selecting, filling and emptying work areas.
#include "tables/work_areas.h"

namespace vellorin {

// Slot 0 is never filled, so resetting it does nothing.
WorkAreas::~WorkAreas() {
  for (auto& table : areas_) table.reset();  // each closes itself
}

void WorkAreas::Select(int area) {
  if (area >= 1 && area <= kMaxAreas) current_ = area;
}

void WorkAreas::Select(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Empty or blank text, or a first non-blank that is no digit, changes nothing; " 1x" selects 1
  // by its leading digit.
  if (i == text.size() || text[i] < '0' || text[i] > '9') return;
  int area = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    area = area * 10 + (text[i] - '0');
    // Stops once the number passes kMaxAreas, so "99" or a long run of digits changes nothing and
    // cannot overflow.
    if (area > kMaxAreas) return;
  }
  Select(area);
}

Table* WorkAreas::At(int area) {
  if (area < 1 || area > kMaxAreas) return nullptr;
  return areas_[area].get();
}

Table* WorkAreas::NeedIn(int area, const char* operation) {
  if (Table* t = At(area)) return t;
  env_.sink.Raise(NamedFailure("DBCMD", kCodeNotInUse, kNotInUse, operation, false, false));
  return nullptr;
}

bool WorkAreas::Use(std::string name) { return UseIn(current_, std::move(name)); }

bool WorkAreas::UseIn(int area, std::string name, const char* operation) {
  if (area < 1 || area > kMaxAreas) return false;
  // Closing first means the area's own former table is never a clash, while a clash with another
  // area leaves this one empty.
  Close(area);
  // A table opened as "au" and a later "AU.dbf" meet here as the same alias, as the tests show.
  const std::string alias = AliasOf(WithDefaultExtension(name, ".dbf"));
  if (FindAlias(alias) != 0) {
    env_.sink.Raise(
        NamedFailure("DBCMD", kCodeAliasInUse, kGenericAliasInUse, alias, false, true));
    return false;
  }
  areas_[area] = Table::Open(env_, std::move(name), operation);
  // A failed or given-up open stores nullptr, so the area stays empty.
  return areas_[area] != nullptr;
}

bool WorkAreas::Create(std::string name, const std::vector<FieldDef>& fields, bool open,
                       const char* operation) {
  // Only a create that opens closes the current table; otherwise the current area is left
  // untouched.
  if (open) CloseCurrent();
  if (!Table::Create(env_, name, fields, operation)) return false;
  // When open is unset, a successful create returns true without opening anything.
  return !open || Use(std::move(name));
}

void WorkAreas::CloseCurrent() { Close(current_); }

void WorkAreas::Close(int area) {
  if (area < 1 || area > kMaxAreas || areas_[area] == nullptr) return;
  // Closing can raise a write failure; the area is empty whatever the answer.
  std::unique_ptr<Table> table = std::move(areas_[area]);
  table->Close();
}

void WorkAreas::CloseAll() {
  // Records whether anything was open, since current_ returns to area 1 only in that case.
  bool any = false;
  for (int a = 1; a <= kMaxAreas; ++a) {
    if (areas_[a] != nullptr) any = true;
    Close(a);
  }
  if (any) current_ = 1;
}

int WorkAreas::LowestEmpty() const {
  for (int a = 1; a <= kMaxAreas; ++a) {
    if (areas_[a] == nullptr) return a;
  }
  return 0;
}

int WorkAreas::FindAlias(std::string_view alias) const {
  for (int a = 1; a <= kMaxAreas; ++a) {
    if (areas_[a] != nullptr && areas_[a]->Alias() == alias) return a;
  }
  return 0;
}

}  // namespace vellorin
