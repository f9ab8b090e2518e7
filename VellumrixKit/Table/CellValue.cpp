/*
 * Builds table cells, renders them as text, and compares and hashes them. One set of members
 * serves all kinds: integer_ holds an integer, a boolean's 0 or 1, a binary's byte count or a
 * date-time's milliseconds, so the text, comparison and hash code looks at the kind before any
 * payload. Order goes by rank, then by value within numbers or one kind, and last by core text.
 * Equality is stricter than order, and the hash must stay in step with equality.
 */
#include "VellumrixKit/Table/CellValue.h"

#include "TextKit/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vx {
namespace {

// Kinds that share a rank sort among each other: integers mix with numbers by value, dates with
// date-times, and unreadable cells tie with nulls ahead of the rest.
int rank(CellValue::Kind k) {
  switch (k) {
    case CellValue::Kind::unreadable:
    case CellValue::Kind::null: return 0;
    case CellValue::Kind::number:
    case CellValue::Kind::integer: return 1;
    case CellValue::Kind::date:
    case CellValue::Kind::dateTime: return 2;
    case CellValue::Kind::boolean: return 3;
    case CellValue::Kind::binary: return 4;
    case CellValue::Kind::text: return 5;
  }
  return 0;
}

// Exact three-way comparison of an integer with a finite or infinite double (never NaN):
// converting the integer to double would round above 2^53 and break transitivity.
int compareIntegerWithDouble(std::int64_t i, double d) {
  constexpr double two63 = 9223372036854775808.0;
  // These two limits also guard the cast below, which is undefined outside the int64 range. 2^63
  // itself is already too large, while -2^63 still fits, hence >= here and < there.
  if (d >= two63) return -1;
  if (d < -two63) return 1;
  double whole = std::trunc(d);
  auto w = static_cast<std::int64_t>(whole);
  if (i != w) return i < w ? -1 : 1;
  // The whole parts are equal, so the sign of the fraction decides. trunc cuts toward zero: -2
  // against -2.5 leaves a fraction of -0.5 and returns 1, as -2 is the larger.
  double fraction = d - whole;
  if (fraction > 0) return -1;
  if (fraction < 0) return 1;
  return 0;
}

int compareNumeric(const CellValue& a, const CellValue& b) {
  using K = CellValue::Kind;
  if (a.kind() == K::integer && b.kind() == K::integer) {
    return a.integerValue() < b.integerValue() ? -1 : (a.integerValue() > b.integerValue() ? 1 : 0);
  }
  bool aNaN = a.kind() == K::number && std::isnan(a.numberValue());
  bool bNaN = b.kind() == K::number && std::isnan(b.numberValue());
  // NaN has to be settled before compareIntegerWithDouble, which cannot take it. Two NaNs tie,
  // which keeps the order strict and weak.
  if (aNaN || bNaN) return aNaN == bNaN ? 0 : (aNaN ? -1 : 1);
  if (a.kind() == K::integer) return compareIntegerWithDouble(a.integerValue(), b.numberValue());
  if (b.kind() == K::integer) return -compareIntegerWithDouble(b.integerValue(), a.numberValue());
  return a.numberValue() < b.numberValue() ? -1 : (a.numberValue() > b.numberValue() ? 1 : 0);
}

}  // namespace

CellValue CellValue::ofText(std::string text) {
  CellValue c;
  c.kind_ = Kind::text;
  c.string_ = std::move(text);
  return c;
}

CellValue CellValue::ofNumber(double value, std::string text) {
  CellValue c;
  c.kind_ = Kind::number;
  c.number_ = value;
  c.string_ = std::move(text);
  return c;
}

CellValue CellValue::ofInteger(std::int64_t value) {
  CellValue c;
  c.kind_ = Kind::integer;
  c.integer_ = value;
  return c;
}

CellValue CellValue::ofDate(DayDate date) {
  CellValue c;
  c.kind_ = Kind::date;
  c.date_ = date;
  return c;
}

CellValue CellValue::ofDateTime(DayDate date, std::int64_t milliseconds) {
  CellValue c;
  c.kind_ = Kind::dateTime;
  c.date_ = date;
  c.integer_ = milliseconds;
  return c;
}

CellValue CellValue::ofBool(bool value) {
  CellValue c;
  c.kind_ = Kind::boolean;
  c.integer_ = value ? 1 : 0;
  return c;
}

CellValue CellValue::ofBinary(std::int64_t byteCount) {
  CellValue c;
  c.kind_ = Kind::binary;
  c.integer_ = byteCount;
  return c;
}

CellValue CellValue::ofUnreadable(std::string reason) {
  CellValue c;
  c.kind_ = Kind::unreadable;
  c.string_ = std::move(reason);
  return c;
}

namespace {

// Within the capacity, a plain copy; assign would also weigh text lying inside the buffer.
void copyInto(std::string& buffer, std::string_view text) {
  const char* start = buffer.data();
  // clear() writes a terminator over the first byte, so a view into this very buffer would lose
  // its first character; such text goes through assign, which copes with overlap.
  bool inside = text.data() >= start && text.data() <= start + buffer.capacity();
  if (inside || text.size() > buffer.capacity()) {
    buffer.assign(text);
    return;
  }
  buffer.clear();
  buffer.append(text);
}

}  // namespace

// number_, integer_ and date_ keep what the cell held before. Text, equality, order and hash go by
// kind_, so the leftovers do not reach them.
void CellValue::assignText(std::string_view text) {
  kind_ = Kind::text;
  copyInto(string_, text);
}

void CellValue::assignNumber(double value, std::string_view text) {
  kind_ = Kind::number;
  number_ = value;
  copyInto(string_, text);
}

void CellValue::assignDate(DayDate date) {
  kind_ = Kind::date;
  string_.clear();
  number_ = 0;
  integer_ = 0;
  date_ = date;
}

void CellValue::assignBool(bool value) {
  kind_ = Kind::boolean;
  string_.clear();
  number_ = 0;
  integer_ = value ? 1 : 0;
  date_ = DayDate();
}

std::string CellValue::timeText(std::int64_t milliseconds) {
  std::int64_t m = milliseconds < 0 ? 0 : milliseconds;
  // "%02d:%02d:%02d" without printf: this runs once per exported date-time cell.
  char buf[8] = {'0', '0', ':', '0', '0', ':', '0', '0'};
  auto put = [&buf](int at, std::int64_t twoDigits) {
    buf[at] = static_cast<char>('0' + twoDigits / 10);
    buf[at + 1] = static_cast<char>('0' + twoDigits % 10);
  };
  // Hours wrap at 24 and the rest of a second is cut, not rounded: 3723999 gives 01:02:03, and
  // 86400000 gives 00:00:00.
  put(0, (m / 3600000) % 24);
  put(3, (m / 60000) % 60);
  put(6, (m / 1000) % 60);
  return std::string(buf, sizeof buf);
}

void CellValue::appendText(std::string& out) const {
  switch (kind_) {
    case Kind::text:
    case Kind::number: out.append(string_); break;
    case Kind::integer: {
      // An int64 takes at most 20 characters with its sign, so to_chars cannot run out of room.
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, integer_);
      out.append(buf, r.ptr);
      break;
    }
    case Kind::date: date_.appendISOText(out); break;
    case Kind::dateTime:
      date_.appendISOText(out);
      out.push_back(' ');
      out.append(timeText(integer_));
      break;
    case Kind::boolean: out.append(integer_ ? std::string_view("TRUE") : std::string_view("FALSE")); break;
    case Kind::binary: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, integer_);
      out.push_back('(');
      out.append(buf, r.ptr);
      out.append(" bytes)");
      break;
    }
    // The reason of an unreadable cell stays out of its core text, which is empty like that of a
    // null.
    case Kind::unreadable:
    case Kind::null: break;
  }
}

std::string CellValue::text() const {
  if (kind_ == Kind::text || kind_ == Kind::number) return string_;
  std::string out;
  appendText(out);
  return out;
}

// Kinds must match, and a number's text counts as well: 1 shown as "1" and 1 shown as "1.0" are
// unequal, though neither sorts before the other. A tie under operator< is therefore no proof of
// equality.
bool operator==(const CellValue& a, const CellValue& b) {
  using K = CellValue::Kind;
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case K::text:
    case K::unreadable: return a.string_ == b.string_;
    case K::number: return a.number_ == b.number_ && a.string_ == b.string_;
    case K::integer:
    case K::boolean:
    case K::binary: return a.integer_ == b.integer_;
    case K::date: return a.date_ == b.date_;
    case K::dateTime: return a.date_ == b.date_ && a.integer_ == b.integer_;
    case K::null: return true;
  }
  return false;
}

bool operator<(const CellValue& a, const CellValue& b) {
  using K = CellValue::Kind;
  int ra = rank(a.kind_), rb = rank(b.kind_);
  if (ra != rb) return ra < rb;
  if (ra == 1) return compareNumeric(a, b) < 0;
  if (a.kind_ == b.kind_) {
    switch (a.kind_) {
      case K::date: return a.date_ < b.date_;
      case K::dateTime: return a.date_ != b.date_ ? a.date_ < b.date_ : a.integer_ < b.integer_;
      case K::boolean:
      case K::binary: return a.integer_ < b.integer_;
      default: break;
    }
  }
  if (a.kind_ == K::text && b.kind_ == K::text) return text::compare(a.string_, b.string_) < 0;
  // Reached by a date against a date-time, which compare by their ISO texts, and by null and
  // unreadable cells, whose texts are both empty.
  return text::compare(a.text(), b.text()) < 0;
}

}  // namespace vx

std::size_t std::hash<vx::CellValue>::operator()(const vx::CellValue& c) const noexcept {
  using K = vx::CellValue::Kind;
  // The kind goes in first, so integer 1 and boolean true start from different seeds. The + 1
  // keeps text, whose kind is 0, from starting at zero.
  std::size_t h = static_cast<std::size_t>(c.kind()) + 1;
  auto mix = [&h](std::size_t v) { h = h * 1000003u ^ v; };
  switch (c.kind()) {
    case K::text:
    case K::unreadable: mix(std::hash<std::string>()(c.string())); break;
    // 0.0 and -0.0 are equal under operator==, so both are hashed as 0.0.
    case K::number: mix(std::hash<double>()(c.numberValue() == 0 ? 0.0 : c.numberValue()));
                    mix(std::hash<std::string>()(c.string())); break;
    case K::integer:
    case K::boolean:
    case K::binary: mix(std::hash<std::int64_t>()(c.integerValue())); break;
    case K::date: mix(std::hash<vx::DayDate>()(c.date())); break;
    case K::dateTime: mix(std::hash<vx::DayDate>()(c.date())); mix(std::hash<std::int64_t>()(c.milliseconds())); break;
    case K::null: break;
  }
  return h;
}
