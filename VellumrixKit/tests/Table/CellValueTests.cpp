/*
 * Pins down how CellValue prints, compares for equality, hashes and orders. Equality is stricter
 * than the order: the numbers 2.50 and 2.5, or an integer and a number of the same value, are
 * unequal, yet neither sorts below the other. Hash containers rely on equality and the hash,
 * sorting on the order alone. The order is checked first with chosen pairs and then over every
 * triple of a list of awkward values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "VellumrixKit/Table/CellValue.h"

namespace vx {
namespace {

constexpr std::int64_t two53 = std::int64_t{1} << 53;

CellValue number(double value, std::string text) { return CellValue::ofNumber(value, std::move(text)); }

TEST(CellValue, CoreTexts) {
  EXPECT_EQ(CellValue::ofText("abc").text(), "abc");
  EXPECT_EQ(number(2.5, "2.50").text(), "2.50");
  EXPECT_EQ(CellValue::ofInteger(-42).text(), "-42");
  // The lowest int64 has no positive counterpart, so code that negates before printing would
  // overflow here.
  EXPECT_EQ(CellValue::ofInteger(std::numeric_limits<std::int64_t>::min()).text(), "-9223372036854775808");
  EXPECT_EQ(CellValue::ofDate(DayDate{2024, 2, 29}).text(), "2024-02-29");
  EXPECT_EQ(CellValue::ofDate(DayDate{12, 3, 4}).text(), "0012-03-04");
  // 86,399,999 ms is the last millisecond of a day; the fraction is cut off, not rounded up to
  // midnight.
  EXPECT_EQ(CellValue::ofDateTime(DayDate{1999, 12, 31}, 86'399'999).text(), "1999-12-31 23:59:59");
  // A negative time prints as midnight of the same day and does not reach back into the day
  // before.
  EXPECT_EQ(CellValue::ofDateTime(DayDate{1999, 12, 31}, -1).text(), "1999-12-31 00:00:00");
  EXPECT_EQ(CellValue::ofBool(true).text(), "TRUE");
  EXPECT_EQ(CellValue::ofBool(false).text(), "FALSE");
  EXPECT_EQ(CellValue::ofBinary(512).text(), "(512 bytes)");
  EXPECT_EQ(CellValue::ofUnreadable("memo").text(), "");
  EXPECT_EQ(CellValue::null().text(), "");
  // 25 hours wrap to 1, and 61,999 ms add one minute and one second with 999 ms dropped.
  EXPECT_EQ(CellValue::timeText(3'600'000 * 25 + 61'999), "01:01:01");
  std::string out = ">";
  CellValue::ofInteger(7).appendText(out);
  EXPECT_EQ(out, ">7");
}

TEST(CellValue, EqualityAndHashing) {
  std::hash<CellValue> hash;
  EXPECT_EQ(number(0.0, "0"), number(-0.0, "0"));
  // The two zeros differ in their sign bit, so hashing the raw bits could give equal cells
  // different hashes and lose them in an unordered_set.
  EXPECT_EQ(hash(number(0.0, "0")), hash(number(-0.0, "0")));
  EXPECT_NE(number(2.5, "2.50"), number(2.5, "2.5"));
  EXPECT_NE(number(NAN, "x"), number(NAN, "x"));
  EXPECT_NE(CellValue::ofInteger(1), number(1.0, "1"));
  EXPECT_NE(CellValue::ofText(""), CellValue::null());
  EXPECT_NE(CellValue::ofUnreadable("memo"), CellValue::ofUnreadable("block"));
  EXPECT_EQ(CellValue::null(), CellValue::null());
  EXPECT_EQ(CellValue::ofDateTime(DayDate{2000, 1, 1}, 5), CellValue::ofDateTime(DayDate{2000, 1, 1}, 5));
  EXPECT_NE(CellValue::ofDateTime(DayDate{2000, 1, 1}, 5), CellValue::ofDateTime(DayDate{2000, 1, 1}, 6));
  EXPECT_NE(CellValue::ofBinary(1), CellValue::ofInteger(1));
  std::unordered_set<CellValue> set = {CellValue::ofInteger(1), number(1.0, "1"), CellValue::ofBool(true),
                                       CellValue::ofText("1"), CellValue::ofInteger(1)};
  // Only the second integer 1 is a duplicate; the number, bool and text count as different cells.
  EXPECT_EQ(set.size(), 4u);
}

TEST(CellValue, ReusedCellsTakeNewValues) {
  CellValue cell = CellValue::ofDate(DayDate{2000, 1, 1});
  // The cell held a date before; it must now equal a fresh text cell, with nothing of the old
  // value taking part.
  cell.assignText("abc");
  EXPECT_EQ(cell, CellValue::ofText("abc"));
  cell.assignNumber(1.5, "1.50");
  EXPECT_EQ(cell, number(1.5, "1.50"));
}

// A tie in the order, which is weaker than ==.
bool neither(const CellValue& a, const CellValue& b) { return !(a < b) && !(b < a); }

// Kinds rank as null and unreadable, numbers and integers, dates and dateTimes, bools, binaries,
// texts; inside the shared ranks of numbers and of days the values decide.
TEST(CellValue, OrderOfMixedKinds) {
  EXPECT_LT(CellValue::ofInteger(3), number(3.5, "3.5"));
  EXPECT_TRUE(neither(number(3.0, "3"), CellValue::ofInteger(3)));
  EXPECT_TRUE(neither(number(2.5, "2.50"), number(2.5, "2.5")));
  EXPECT_LT(CellValue::null(), number(-1e300, "-1e300"));
  EXPECT_LT(CellValue::ofUnreadable("value"), CellValue::ofInteger(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(neither(CellValue::null(), CellValue::ofUnreadable("memo")));
  EXPECT_LT(CellValue::ofBinary(1'000'000), CellValue::ofText(""));
  EXPECT_LT(CellValue::ofDate(DayDate{9999, 12, 31}), CellValue::ofText("10"));
  EXPECT_LT(CellValue::ofInteger(99), CellValue::ofDate(DayDate{1, 1, 1}));
  EXPECT_LT(CellValue::ofDate(DayDate{1, 1, 1}), CellValue::ofBool(false));
  EXPECT_LT(CellValue::ofBool(false), CellValue::ofBool(true));
  EXPECT_LT(CellValue::ofBool(true), CellValue::ofBinary(0));
  EXPECT_LT(CellValue::ofText("item 2"), CellValue::ofText("item 10"));
  // On the same day a plain date goes before a dateTime, even one at midnight; otherwise the day
  // decides.
  EXPECT_LT(CellValue::ofDate(DayDate{2024, 1, 5}), CellValue::ofDateTime(DayDate{2024, 1, 5}, 0));
  EXPECT_LT(CellValue::ofDateTime(DayDate{2024, 1, 4}, 86'399'999), CellValue::ofDate(DayDate{2024, 1, 5}));
  EXPECT_LT(CellValue::ofDateTime(DayDate{2024, 1, 5}, 1), CellValue::ofDateTime(DayDate{2024, 1, 5}, 2));
}

TEST(CellValue, NumbersCompareExactlyAbove2To53) {
  // As doubles, 2^53 + 1 would equal 2^53 and break transitivity.
  EXPECT_LT(number(static_cast<double>(two53), "x"), CellValue::ofInteger(two53 + 1));
  EXPECT_LT(CellValue::ofInteger(two53 + 1), number(static_cast<double>(two53 + 2), "y"));
  // The highest int64 is 2^63 - 1, which rounds to 2^63 as a double and would tie.
  EXPECT_LT(CellValue::ofInteger(std::numeric_limits<std::int64_t>::max()), number(9223372036854775808.0, "2^63"));
  // -2^64 lies outside int64, so it cannot be cast to an integer for the comparison.
  EXPECT_LT(number(-9223372036854775808.0 * 2, "-2^64"),
            CellValue::ofInteger(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(
      neither(number(-9223372036854775808.0, "-2^63"), CellValue::ofInteger(std::numeric_limits<std::int64_t>::min())));
  EXPECT_LT(CellValue::ofInteger(-1), number(-0.5, "-0.5"));
  // Cutting -1.5 to an integer gives -1, so the fraction has to settle it.
  EXPECT_LT(number(-1.5, "-1.5"), CellValue::ofInteger(-1));
  // NaN has a fixed place below all other numbers. Left to the built-in <, it would tie with both
  // 1 and 2, which do not tie with each other.
  EXPECT_LT(number(NAN, "nan"), number(-INFINITY, "-inf"));
  EXPECT_LT(number(NAN, "nan"), CellValue::ofInteger(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(neither(number(NAN, "a"), number(NAN, "b")));
  EXPECT_LT(CellValue::ofInteger(std::numeric_limits<std::int64_t>::max()), number(INFINITY, "inf"));
}

// The order must be a strict weak order for std::sort: irreflexive, transitive, and with
// "neither below the other" transitive too. Checked over every triple of a set of awkward values.
TEST(CellValue, OrderIsAStrictWeakOrder) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  // 2^63 - 1024 and -2^63 - 2048 are the doubles next below 2^63 and -2^63, which puts values
  // right at the edges of int64.
  std::vector<CellValue> values = {
      CellValue::null(),
      CellValue::ofUnreadable("memo"),
      CellValue::ofUnreadable("value"),
      number(NAN, "nan"),
      number(-NAN, "-nan"),
      number(-INFINITY, "-inf"),
      number(INFINITY, "inf"),
      number(-0.0, "-0"),
      number(0.0, "0"),
      number(0.0, "0.00"),
      CellValue::ofInteger(0),
      number(0.5, "0.5"),
      CellValue::ofInteger(two53),
      CellValue::ofInteger(two53 + 1),
      CellValue::ofInteger(two53 - 1),
      number(static_cast<double>(two53), "2^53"),
      number(static_cast<double>(two53 + 2), "2^53+2"),
      CellValue::ofInteger(max),
      CellValue::ofInteger(max - 1),
      number(9223372036854775808.0, "2^63"),
      number(9223372036854774784.0, "2^63-1024"),
      CellValue::ofInteger(min),
      CellValue::ofInteger(min + 1),
      number(-9223372036854775808.0, "-2^63"),
      number(-9223372036854777856.0, "-2^63-2048"),
      CellValue::ofDate(DayDate{2024, 1, 5}),
      CellValue::ofDate(DayDate{2024, 1, 10}),
      CellValue::ofDateTime(DayDate{2024, 1, 5}, 0),
      CellValue::ofDateTime(DayDate{2024, 1, 5}, 500),
      CellValue::ofDateTime(DayDate{2024, 1, 9}, 86'399'999),
      CellValue::ofBool(false),
      CellValue::ofBool(true),
      CellValue::ofBinary(0),
      CellValue::ofBinary(512),
      CellValue::ofText(""),
      CellValue::ofText("10"),
      CellValue::ofText("9"),
      CellValue::ofText("09"),
      CellValue::ofText("a"),
      CellValue::ofText("A"),
      CellValue::ofText("\u00E4"),
      CellValue::ofText("item 2"),
      CellValue::ofText("item 10"),
  };
  for (const auto& a : values) {
    EXPECT_FALSE(a < a) << a.text();
    for (const auto& b : values) {
      if (a < b) {
        EXPECT_FALSE(b < a) << a.text() << " | " << b.text();
      }
      // 43 values make 79,507 triples, few enough to try them all.
      for (const auto& c : values) {
        if (a < b && b < c) {
          EXPECT_TRUE(a < c) << a.text() << " < " << b.text() << " < " << c.text();
        }
        // Compared as doubles, the integer 2^53 + 1 would tie with the number 2^53, and that with
        // the integer 2^53, while the two integers do not tie.
        if (neither(a, b) && neither(b, c)) {
          EXPECT_TRUE(neither(a, c)) << a.text() << " ~ " << b.text() << " ~ " << c.text();
        }
      }
    }
  }
}

}  // namespace
}  // namespace vx
