// Arithmetic on numbers with their display forms: sums and products keep
// whole numbers whole while they fit in 64 bits; quotients, powers, roots
// and logarithms carry the decimals setting; a zero divisor is raised to
// the failure handler, whose silent answer makes the quotient 0.
#include <algorithm>
#include <cmath>
#include <limits>

#include "convert/text_rules.h"
#include "tables/failure.h"

namespace vellorin {

namespace {

// Whole operands stay whole while the result fits in 64 bits.
Number WholeOrReal(bool fits, int64_t whole, double real, int decimals) {
  Number r = fits ? Number::Whole(whole) : Number::Real(real, decimals);
  r.decimals = decimals;
  return r;
}

}  // namespace

Number Add(const Number& a, const Number& b) {
  int64_t sum = 0;
  const bool fits =
      a.is_int && b.is_int && !__builtin_add_overflow(a.i, b.i, &sum);
  return WholeOrReal(fits, sum, a.value() + b.value(),
                     std::max(a.decimals, b.decimals));
}

Number Sub(const Number& a, const Number& b) {
  int64_t diff = 0;
  const bool fits =
      a.is_int && b.is_int && !__builtin_sub_overflow(a.i, b.i, &diff);
  return WholeOrReal(fits, diff, a.value() - b.value(),
                     std::max(a.decimals, b.decimals));
}

Number Mul(const Number& a, const Number& b) {
  int64_t product = 0;
  const bool fits =
      a.is_int && b.is_int && !__builtin_mul_overflow(a.i, b.i, &product);
  return WholeOrReal(fits, product, a.value() * b.value(),
                     a.decimals + b.decimals);
}

Number Div(const Number& a, const Number& b, int decimals_setting,
           FailureSink& sink) {
  if (b.value() == 0) {
    Failure failure;
    failure.subsystem = "BASE";
    failure.generic_code = kZeroDivisor;
    failure.code = kCodeZeroDivisor;
    failure.operation = "/";
    failure.can_substitute = true;
    // The handler answers this case itself; the means over zero counts
    // rely on the quotient then being the whole 0, whatever the answer.
    sink.Raise(failure);
    return Number::Whole(0);
  }
  return Number::Real(a.value() / b.value(), decimals_setting);
}

Number Power(const Number& a, const Number& b, int decimals_setting) {
  return Number::Real(std::pow(a.value(), b.value()), decimals_setting);
}

Number Sqrt(const Number& a, int decimals_setting) {
  const double v = a.value();
  return Number::Real(v <= 0 ? 0.0 : std::sqrt(v), decimals_setting);
}

Number Log(const Number& a, int decimals_setting) {
  const double v = a.value();
  return Number::Real(v <= 0 ? -std::numeric_limits<double>::infinity()
                             : std::log(v),
                      decimals_setting);
}

Number Min(const Number& a, const Number& b) {
  const bool b_smaller =
      (a.is_int && b.is_int) ? b.i < a.i : b.value() < a.value();
  return b_smaller ? b : a;
}

}  // namespace vellorin
