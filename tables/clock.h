// Today's date, for the header of every table file written.
#ifndef VELLORIN_TABLES_CLOCK_H_
#define VELLORIN_TABLES_CLOCK_H_

namespace vellorin {

struct Date {
  int year = 1900;  // full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date Today() = 0;
};

// The local date of the machine.
class SystemClock : public Clock {
 public:
  Date Today() override;
};

// A date that never changes, so written tables compare byte for byte.
class FixedClock : public Clock {
 public:
  explicit FixedClock(Date date) : date_(date) {}
  Date Today() override { return date_; }
  void Set(Date date) { date_ = date; }

 private:
  Date date_;
};

}  // namespace vellorin

#endif  // VELLORIN_TABLES_CLOCK_H_
