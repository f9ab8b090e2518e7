// Cell decoding of DBFTable: from a record's bytes to a CellValue, by the field's type letter.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "TextKit/Text.h"
#include "VellumrixKit/DBF/ByteOrder.h"
#include "VellumrixKit/DBF/DBFTable.h"
#include "VellumrixKit/DBF/MappingGuard.h"
#include "VellumrixKit/Table/CodePage.h"

namespace vx {
namespace {

constexpr std::int64_t millisecondsPerDay = 86'400'000;
// The day before 0001-01-01: the epoch of the milliseconds form.
constexpr std::int64_t millisecondsEpochJulianDay = 1'721'425;
// Exactly 3,652,060 days. As the bound is exclusive, the last day accepted is number 3,652,059
// after the epoch, which is 9999-12-31.
constexpr double millisecondsUpperBound = 315'537'984'000'000.0;

// Copied rather than read through a cast pointer, because field bytes can start at any address.
std::uint64_t load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

bool isBlankOrNul(char c) { return c == ' ' || c == '\0'; }

std::string_view trimBlankAndNulEnd(std::string_view s) {
  // Fields are mostly padding: drop it eight bytes at a time (a byte is 0x20 or 0x00 exactly
  // when it has no bit outside 0x20); the last word with content says where its content ends.
  while (s.size() >= 8) {
    std::uint64_t word = load64(s.data() + s.size() - 8) & 0xDFDFDFDFDFDFDFDFULL;
    if (word != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // On little-endian machines the last character is the word's top byte, so leading zero
        // bits count the padding. For "ABC" and five blanks there are 41 of them, and 41 / 8 drops
        // 5 bytes.
        s.remove_suffix(static_cast<std::size_t>(std::countl_zero(word)) / 8);
        return s;
      }
      break;
    }
    s.remove_suffix(8);
  }
  while (!s.empty() && isBlankOrNul(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trimBlankAndNul(std::string_view s) {
  // Numbers stand right-aligned behind padding: drop it a word at a time as at the end.
  while (s.size() >= 8) {
    std::uint64_t word = load64(s.data()) & 0xDFDFDFDFDFDFDFDFULL;
    if (word != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // The mirror image: the first character is the lowest byte. "   12.50" has 24 trailing
        // zero bits after masking, so 3 blanks go.
        s.remove_prefix(static_cast<std::size_t>(std::countr_zero(word)) / 8);
        return trimBlankAndNulEnd(s);
      }
      break;
    }
    s.remove_prefix(8);
  }
  while (!s.empty() && isBlankOrNul(s.front())) s.remove_prefix(1);
  return trimBlankAndNulEnd(s);
}

// True for an empty view, so callers that need at least one byte test for that themselves.
bool allBytesAre(std::string_view bytes, bool (*accepts)(char)) {
  return std::all_of(bytes.begin(), bytes.end(), accepts);
}

bool isBlankOrDigit(char c) { return c == ' ' || (c >= '0' && c <= '9'); }

// Undoes an encoding whose bytes sort in number order: positive values have the top bit set,
// negative ones have all bits inverted. 1.0 is stored as BFF0 followed by zeros and gets its top
// bit cleared; -1.0 is stored as 400F followed by F digits and is inverted back.
double orderPreservingDouble(std::string_view b) {
  std::uint64_t u = bytes::be64(b, 0);
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  u = (u & top) != 0 ? u & ~top : ~u;
  return std::bit_cast<double>(u);
}

// dBase 7 timestamps come two ways: the order-preserving form (top bit set, as every positive
// value has there) and, from other writers, a plain big-endian double (top bit clear).
double timestampMilliseconds(std::string_view b) {
  std::uint64_t u = bytes::be64(b, 0);
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  return (u & top) != 0 ? orderPreservingDouble(b) : std::bit_cast<double>(u);
}

// A memo reference written as decimal digits, padded with blanks or NULs.
enum class Reference { blank, invalid, number };

// Sets block only when it returns number. "        12" gives 12, a field of padding is blank, and
// a lone sign, a letter or a number too large to parse is invalid.
Reference readTextReference(std::string_view bytes, std::int64_t& block) {
  std::string_view s = trimBlankAndNul(bytes);
  if (s.empty()) return Reference::blank;
  std::string_view digits = (s[0] == '+' || s[0] == '-') ? s.substr(1) : s;
  if (digits.empty() || !allBytesAre(digits, [](char c) { return c >= '0' && c <= '9'; })) return Reference::invalid;
  auto value = text::parseInteger(s);
  if (!value) return Reference::invalid;
  block = *value;
  return Reference::number;
}

// Writes the double text into buffer; returns the written part.
std::string_view formatDouble(std::int64_t decimals, double v, char (&buffer)[400]) {
  char* end = buffer;
  // Infinity and NaN give an empty text; doubleCell filters them out before it gets here.
  if (!std::isfinite(v)) return {};
  // A usable decimals count fixes the digits, so 1.5 with 2 decimals is "1.50". The largest double
  // has 309 digits before the point, which with 19 decimals still fits the buffer.
  if (decimals >= 1 && decimals <= 19) {
    end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, static_cast<int>(decimals)).ptr;
  } else if (std::trunc(v) == v && std::fabs(v) < 1e15) {
    // Whole values below 1e15 go through an integer, so 5.0 reads "5" and no exponent appears.
    end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(v)).ptr;
  } else {
    // Without a precision to_chars writes the shortest text that reads back as the same double.
    end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  }
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

// "-" for a negative amount, the whole units, ".", and four digits of ten-thousandths.
std::string_view formatCurrency(std::int64_t amount, char (&buffer)[32]) {
  // Negating in unsigned arithmetic also works for the smallest 64-bit amount, whose positive
  // counterpart does not fit a signed integer.
  std::uint64_t magnitude = amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  char* p = buffer;
  if (amount < 0) *p++ = '-';
  p = std::to_chars(p, buffer + sizeof buffer, magnitude / 10'000).ptr;
  *p++ = '.';
  auto fraction = static_cast<unsigned>(magnitude % 10'000);
  // Digit by digit, so that leading zeros stay: an amount of 50 is "0.0050", and -123456 is
  // "-12.3456".
  for (unsigned divisor = 1000; divisor > 0; divisor /= 10) *p++ = static_cast<char>('0' + fraction / divisor % 10);
  return {buffer, static_cast<std::size_t>(p - buffer)};
}

// Plain decimals of up to 15 digits, the common case, convert exactly without the general
// parser: the digits and the power of ten are both exact doubles, so one division rounds
// correctly and gives the same value as the general conversion.
struct SimpleDecimal {
  std::uint64_t digits = 0;
  int count = 0;
  int fraction = -1;  // digits after the point; -1 without a point
  bool simple = true;

  // Takes one character at its position. "12.5" leaves digits 125, count 3 and fraction 1, and
  // value() divides 125 by 10. A second point, a plus sign or a minus sign past the start ends the
  // simple form.
  void add(char c, std::size_t at) {
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      // After the sixteenth digit the count stops and simple stays false, so digits that may wrap
      // from then on are not used.
      simple = simple && ++count <= 15;
      fraction += fraction >= 0 ? 1 : 0;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else if (!(c == '-' && at == 0)) {
      simple = false;
    }
  }
  std::optional<double> value(bool negative) const {
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!simple || count == 0) return std::nullopt;
    // At most 15 digits were counted, so the fraction is a valid index into the table.
    double v = static_cast<double>(digits) / powersOfTen[fraction < 0 ? 0 : fraction];
    return negative ? -v : v;
  }
};

std::optional<double> parseSimpleDecimal(std::string_view s) {
  SimpleDecimal d;
  for (std::size_t i = 0; i < s.size(); ++i) d.add(s[i], i);
  return d.value(!s.empty() && s[0] == '-');
}

// A number too large for a double counts as no number, so numberCellInto shows the field's text
// instead of infinity.
std::optional<double> parseFiniteDecimal(std::string_view s) {
  auto value = parseSimpleDecimal(s);
  if (!value) value = text::parseDecimal(s);
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

// "-123.45" and its like, what nearly every N field holds, in one pass; anything else is left
// to the full reading, which gives the same value here.
bool plainDecimalInto(std::string_view s, CellValue& out) {
  // Reads the first character unchecked: s must not be empty, which decode ensures by turning
  // blank fields into null first.
  bool negative = s[0] == '-';
  SimpleDecimal d;
  std::size_t i = negative ? 1 : 0;
  auto readDigits = [&] {
    for (; i < s.size(); ++i) {
      // Characters below '0' wrap to large unsigned values, so one comparison rejects everything
      // that is not a digit.
      auto digit = static_cast<unsigned>(static_cast<unsigned char>(s[i])) - '0';
      if (digit > 9) break;
      d.digits = d.digits * 10 + digit;
    }
  };
  readDigits();
  // For "-123.45" whole is 3, the point is at index 4, and the scan ends at 7, so fraction is 2
  // and the count 5: 12345 / 100, negated.
  std::size_t whole = i - (negative ? 1 : 0);
  if (i < s.size() && s[i] == '.') {
    std::size_t point = i++;
    readDigits();
    d.fraction = static_cast<int>(i - point - 1);
  }
  // Stops on leftover characters and on long numbers, where digits may have wrapped. A lone "."
  // gets past this with a count of 0 and is refused by value().
  if (i != s.size() || whole > 15) return false;
  d.count = static_cast<int>(whole) + std::max(d.fraction, 0);
  d.simple = d.count <= 15;
  auto value = d.value(negative);
  if (!value) return false;
  out.assignNumber(*value, s);
  return true;
}

// Tries the cheapest reading first and falls back step by step; what no step accepts stays visible
// as text rather than becoming null.
void numberCellInto(std::string_view s, std::int64_t decimals, CellValue& out) {
  if (plainDecimalInto(s, out)) return;
  std::size_t commas = 0, comma = 0, points = 0;
  SimpleDecimal simple;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    simple.add(c, i);
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E') continue;
    if (c == '.') {
      ++points;
    } else if (c == ',') {
      comma = i;
      ++commas;
    } else {
      // One character that cannot belong to a number settles it: a field filled with asterisks is
      // shown as it stands.
      out.assignText(s);
      return;
    }
  }
  if (commas == 0) {
    if (auto value = simple.value(s[0] == '-')) {
      out.assignNumber(*value, s);
      return;
    }
    if (auto value = parseFiniteDecimal(s)) {
      out.assignNumber(*value, s);
      return;
    }
  } else if (decimals > 0 && points == 0 && commas == 1 &&
             static_cast<std::int64_t>(s.size() - comma - 1) == decimals) {
    // Only number characters remain, so s is short: at most a field's 255 bytes.
    char buffer[256];
    std::size_t n = std::min(s.size(), sizeof buffer);
    std::copy_n(s.begin(), n, buffer);
    // A single comma is read as the decimal point when exactly the field's decimals follow it.
    // With 2 decimals "12,50" becomes 12.5, while "1,234" stays text. The cell is still given the
    // text with its comma.
    buffer[comma] = '.';
    if (auto value = parseFiniteDecimal(std::string_view(buffer, n))) {
      out.assignNumber(*value, s);
      return;
    }
  }
  out.assignText(s);
}

// The usual YYYYMMDD of eight digits, read without the general parser.
std::optional<DayDate> eightDigitDate(std::string_view b) {
  // Reads eight bytes without checking the length; decode turns D fields of another length into
  // null beforehand.
  std::int64_t n[8];
  for (std::size_t i = 0; i < 8; ++i) {
    if (b[i] < '0' || b[i] > '9') return std::nullopt;
    n[i] = b[i] - '0';
  }
  // "20240229" gives 2024, 2, 29. Digits that form no real date, such as month 13, are refused by
  // isValid.
  DayDate date{n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3], n[4] * 10 + n[5], n[6] * 10 + n[7]};
  if (!date.isValid()) return std::nullopt;
  return date;
}

// Two little-endian halves of 4 bytes: a Julian day number, then the milliseconds since midnight.
// Day 2451545 with 43,200,000 is noon on 2000-01-01. An unusable half makes the cell null.
void julianDayCell(std::string_view b, CellValue& out) {
  if (allBytesAre(b, isBlankOrNul)) {
    out = CellValue::null();
    return;
  }
  auto julianDay = static_cast<std::int32_t>(bytes::le32(b, 0));
  std::int64_t ms = bytes::le32(b, 4);
  DayDate day = DayDate::fromJulianDay(julianDay);
  if (julianDay > 0 && ms < millisecondsPerDay && day.isValid()) {
    out = CellValue::ofDateTime(day, ms);
  } else {
    out = CellValue::null();
  }
}

void millisecondsCell(std::string_view b, CellValue& out) {
  // Null is set first, so each early return below leaves an empty cell.
  out = CellValue::null();
  if (allBytesAre(b, [](char c) { return c == '\0'; })) return;
  double s = timestampMilliseconds(b);
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
  if (!(s > static_cast<double>(millisecondsPerDay) && s < millisecondsUpperBound)) return;
  // 176,400,000 ms is 2 days and 3,600,000 ms, so 01:00 on 0001-01-02.
  double days = std::floor(s / millisecondsPerDay);
  double rest = s - days * millisecondsPerDay;
  // Drops the fraction of a millisecond and keeps the time of day below a full day, whatever the
  // floating-point subtraction left.
  auto ms = std::clamp(static_cast<std::int64_t>(rest), std::int64_t{0}, millisecondsPerDay - 1);
  DayDate day = DayDate::fromJulianDay(static_cast<std::int64_t>(days) + millisecondsEpochJulianDay);
  if (day.isValid()) out = CellValue::ofDateTime(day, ms);
}

void doubleCell(double v, std::int64_t decimals, CellValue& out) {
  if (!std::isfinite(v)) {
    out = CellValue::ofUnreadable("value");
    return;
  }
  char buffer[400];
  out.assignNumber(v, formatDouble(decimals, v, buffer));
}

}  // namespace

// settleColumns compares these lengths with each field's own. The match is what lets decode read 4
// or 8 bytes without checking again, so a new fixed-width type needs its entry here.
std::size_t DBFTable::requiredLength(char type, bool visualFoxPro) {
  switch (type) {
    case 'D':
    case 'Y':
    case 'O':
    case 'T':
    case '@': return 8;
    case 'I':
    case '+': return 4;
    // Outside Visual FoxPro decode does not read B as a double, so it demands no length there.
    case 'B': return visualFoxPro ? 8 : 0;
    default: return 0;
  }
}

std::optional<std::string_view> DBFTable::recordBytes(std::int64_t record) const {
  if (record < 0 || record >= recordCount_) return std::nullopt;
  // record < recordCount, which never exceeds the whole records the file holds: no wrap.
  std::int64_t start = header_.headerLength + record * header_.recordLength;
  auto size = static_cast<std::int64_t>(data_.size());
  if (start + header_.recordLength > size) return std::nullopt;
  return data_.view().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(header_.recordLength));
}

CellValue DBFTable::cell(std::int64_t row, std::int64_t column) const {
  CellValue c;
  cellInto(row, column, c);
  return c;
}

void DBFTable::cellInto(std::int64_t row, std::int64_t column, CellValue& out) const {
  // The hot path of every scan: the record's place is worked out here rather than through
  // recordBytes, and what depends on the field alone was settled when the table was built.
  if (static_cast<std::uint64_t>(column) >= columnFields_.size() ||
      static_cast<std::uint64_t>(row) >= static_cast<std::uint64_t>(recordCount_)) {
    // The unsigned comparisons turn a negative index into a huge one, so each index needs a single
    // test.
    out = CellValue::null();
    return;
  }
  // row < recordCount, which never exceeds the whole records the file holds: no wrap.
  std::int64_t start = header_.headerLength + row * header_.recordLength;
  std::string_view data = data_.view();
  const ColumnField& f = columnFields_[static_cast<std::size_t>(column)];
  if (start + header_.recordLength > static_cast<std::int64_t>(data.size()) || !f.fitsRecord) {
    out = CellValue::null();
    return;
  }
  std::string_view record(data.data() + start, static_cast<std::size_t>(header_.recordLength));
  // The null bit is looked at before decoding, so leftover bytes in a null field are not shown as
  // a value.
  if (f.nullBit && bitIsSet(record, *f.nullBit)) {
    out = CellValue::null();
  } else {
    decode(f, record, std::string_view(record.data() + f.offset, static_cast<std::size_t>(f.length)), out);
  }
  // Looked at after the read, which is what finds a mapping cut short.
  if (MappingGuard::anyChange() && mappedBytesChanged()) out = CellValue::ofUnreadable("changed");
}

bool DBFTable::mappedBytesChanged() const {
  return (data_.isMapped() && data_.changed()) || (memo_ && memo_->bytes().isMapped() && memo_->bytes().changed());
}

bool DBFTable::changedOnDisk() const { return data_.changed() || (memo_ && memo_->bytes().changed()); }

bool DBFTable::checkOnDisk() const {
  // Both files are asked before the results are combined; a short-circuiting || would skip the
  // memo whenever the table had changed.
  bool table = data_.checkOnDisk();
  bool memo = memo_ && memo_->bytes().checkOnDisk();
  return table || memo;
}

// Bits are numbered from the lowest bit of the first flag byte: bit 10 is bit 2 of byte 1. A bit
// outside the flags field, or a table without one, reads as not set.
bool DBFTable::bitIsSet(std::string_view record, std::int64_t bit) const {
  if (!nullFlags_ || bit < 0 || bit / 8 >= nullFlags_->length) return false;
  if (nullFlags_->offset + nullFlags_->length > static_cast<std::int64_t>(record.size())) return false;
  auto byte = static_cast<unsigned char>(record[static_cast<std::size_t>(nullFlags_->offset + bit / 8)]);
  return (byte >> (bit % 8) & 1) != 0;
}

void DBFTable::decode(const ColumnField& f, std::string_view record, std::string_view b, CellValue& out) const {
  // Memo fields come first: settleColumns exempts them from the length check, and their letters
  // can also stand for plain types below.
  if (f.isMemo) {
    decodeMemo(f, b, out);
    return;
  }
  if (!f.lengthSuitsType) {
    out = CellValue::null();
    return;
  }
  switch (f.type) {
    case 'V':
    case 'Q':
      // When the length bit is set, the field's last byte holds the length in use: in a 10-byte
      // field a final 3 keeps the first 3 bytes. A length that does not fit leaves the field
      // whole.
      if (f.lengthBit && bitIsSet(record, *f.lengthBit) && !b.empty()) {
        auto n = static_cast<unsigned char>(b.back());
        if (n < b.size()) b = b.substr(0, n);
      }
      if (f.type == 'Q') {
        out = CellValue::ofBinary(static_cast<std::int64_t>(b.size()));
      } else {
        // Only the end is trimmed; leading blanks belong to the text.
        assignDecodedText(trimBlankAndNulEnd(b), out);
      }
      return;
    case 'N':
    case 'F': {
      if (!text::isASCII(b)) {
        std::string s = text::decodeUTF8(b);
        std::string_view t = trimBlankAndNul(s);
        t.empty() ? void(out = CellValue::null()) : numberCellInto(t, f.decimals, out);
        return;
      }
      std::string_view t = trimBlankAndNul(b);
      t.empty() ? void(out = CellValue::null()) : numberCellInto(t, f.decimals, out);
      return;
    }
    case 'D': {
      auto date = eightDigitDate(b);
      // The slower reading gets ASCII fields the quick one refused; if it fails as well the cell
      // is null.
      if (!date && text::isASCII(b)) date = DayDate::fromYYYYMMDD(b);
      date ? out.assignDate(*date) : void(out = CellValue::null());
      return;
    }
    case 'L':
      if (b.empty()) break;
      switch (b[0]) {
        case 'F':
        case 'N':
        case 'f':
        case 'n': out.assignBool(false); return;
        case 'T':
        case 'Y':
        case 't':
        case 'y': out.assignBool(true); return;
        default: out = CellValue::null(); return;
      }
    case 'I':
    case '+':
      if (header_.isDBase7()) {
        // dBase 7 stores integers big-endian and shifted by 2^31, so 80 00 00 05 is 5 and 7F FF FF
        // FF is -1. Other tables hold plain little-endian signed values.
        out = CellValue::ofInteger(static_cast<std::int64_t>(bytes::be32(b, 0)) - 2'147'483'648LL);
      } else {
        out = CellValue::ofInteger(static_cast<std::int32_t>(bytes::le32(b, 0)));
      }
      return;
    case 'Y': {
      auto amount = static_cast<std::int64_t>(bytes::le64(b, 0));
      char buffer[32];
      // The text is made from the integer, so it keeps all digits even where the double must
      // round.
      out.assignNumber(static_cast<double>(amount) / 10'000.0, formatCurrency(amount, buffer));
      return;
    }
    case 'B':
      if (!header_.isVisualFoxPro()) break;
      doubleCell(std::bit_cast<double>(bytes::le64(b, 0)), f.decimals, out);
      return;
    case 'O': doubleCell(orderPreservingDouble(b), f.decimals, out); return;
    case 'T': julianDayCell(b, out); return;
    case '@': millisecondsCell(b, out); return;
    default: break;
  }
  // Character fields arrive here, and so do unknown types, an empty L field and a B field that is
  // not a double.
  assignDecodedText(trimBlankAndNulEnd(b), out);
}

void DBFTable::decodeMemo(const ColumnField& f, std::string_view b, CellValue& out) const {
  // Turns what the memo file returned into a cell: no content is an unreadable block, while empty
  // text or zero binary bytes are null, like a field without a memo.
  auto contentCell = [&](const std::optional<MemoFile::Content>& content) {
    if (!content) {
      out = CellValue::ofUnreadable("block");
    } else if (content->kind == MemoFile::Content::Kind::binary) {
      out = content->byteCount == 0 ? CellValue::null() : CellValue::ofBinary(content->byteCount);
    } else if (content->text.empty()) {
      out = CellValue::null();
    } else {
      assignDecodedText(content->text, out);
    }
  };
  if (b.empty()) {
    out = CellValue::null();
    return;
  }
  std::int64_t block = 0;
  // A 10-byte field can hold a packed reference or ten text characters. An SMT memo file decides
  // for the packed form; without one, a Clipper table with the SIX flavor uses it when some byte
  // is neither blank nor digit.
  bool sixForm = b.size() == 10 && ((memo_ && memo_->style() == MemoFile::Style::smt) ||
                                    (header_.flavor == DBFFlavor::clipperSix && !allBytesAre(b, isBlankOrDigit)));
  if (sixForm) {
    // Type in 2 bytes, length in 4, block in 4. A type of 0x2020 is two blanks, so the field was
    // merely padded and is empty.
    std::int64_t type = bytes::le16(b, 0);
    std::int64_t length = bytes::le32(b, 2);
    block = bytes::le32(b, 6);
    if (type == 0x2020 || length == 0 || block == 0) {
      out = CellValue::null();
    } else if (!memo_) {
      out = CellValue::ofUnreadable("memo");
    } else {
      contentCell(memo_->readSIXBlock(block, length, type));
    }
    return;
  }
  // Four bytes are a binary little-endian block number; other sizes are digits.
  if (b.size() == 4) {
    block = bytes::le32(b, 0);
  } else {
    switch (readTextReference(b, block)) {
      case Reference::blank: out = CellValue::null(); return;
      case Reference::invalid: out = CellValue::ofUnreadable("block"); return;
      case Reference::number: break;
    }
  }
  // Tested before the missing memo, so cells that refer to nothing are null and only real
  // references become unreadable.
  if (block == 0) {
    out = CellValue::null();
    return;
  }
  if (!memo_) {
    out = CellValue::ofUnreadable("memo");
    return;
  }
  std::optional<std::int64_t> next;
  // Finds the nearest known start beyond this block, which bounds a text without a length of its
  // own. With starts 1, 4 and 9, block 4 ends by 9 and block 9 has no bound.
  auto after = std::upper_bound(memoStarts_.begin(), memoStarts_.end(), block);
  if (after != memoStarts_.end()) next = *after;
  contentCell(memo_->readBlock(block, f.type == 'M', next));
}

void DBFTable::assignDecodedText(std::string_view bytes, CellValue& out) const {
  // ASCII reads the same in every page, so most cells skip the converter and the copy.
  if (text::isASCII(bytes)) {
    out.assignText(bytes);
    return;
  }
  // One buffer per thread keeps its capacity between cells, yet lets several threads decode at
  // once without sharing it.
  thread_local std::string scratch;
  scratch.clear();
  CodePage{codePage_}.decodeAppend(bytes, scratch);
  out.assignText(scratch);
  // A long memo must not keep megabytes alive in every thread that once read one.
  if (scratch.capacity() > (std::size_t{1} << 20)) std::string().swap(scratch);
}

// Collects the block numbers that decodeMemo later uses as bounds. Deleted records count too,
// because their memos still occupy the file between others.
std::vector<std::int64_t> DBFTable::findMemoStarts(std::string_view data, const DBFHeader& header,
                                                   std::int64_t recordCount, const MemoFile& memo) {
  std::vector<std::int64_t> starts;
  // References to this style carry their own length, so no bounds are needed.
  if (memo.style() == MemoFile::Style::smt) return starts;
  std::vector<const DBFField*> memoFields;
  for (const auto& f : header.fields) {
    // A field reaching past the record would make the views below run into the next record.
    if (header.isMemoField(f) && f.offset + f.length <= header.recordLength) memoFields.push_back(&f);
  }
  if (memoFields.empty()) return starts;
  std::string_view memoData = memo.data();
  auto memoSize = static_cast<std::int64_t>(memoData.size());
  // Screens out stray numbers, since a false start would cut a neighbouring memo short. The block
  // must be positive, its offset must not overflow, and 8 bytes must remain: with 512-byte blocks,
  // block 3 at offset 1536 needs a file of at least 1544 bytes.
  auto isBlockStart = [&](std::int64_t b) {
    auto at = b > 0 ? bytes::checkedMultiply(b, memo.blockSize()) : std::nullopt;
    if (!at || memoSize < 8 || *at > memoSize - 8) return false;
    auto start = static_cast<std::size_t>(*at);
    if (memo.style() == MemoFile::Style::fpt) return bytes::be32(memoData, start) <= 2;
    // A layout other than dBase IV has no such marker to look for, so there each block within the
    // file is accepted.
    return memoData.substr(start, 4) == std::string_view("\xFF\xFF\x08\x00", 4) || !memo.dBase4Layout();
  };
  auto size = static_cast<std::int64_t>(data.size());
  for (std::int64_t r = 0; r < recordCount; ++r) {
    std::int64_t start = header.headerLength + r * header.recordLength;
    // Later records lie further on, so the first that does not fit ends the scan.
    if (start + header.recordLength > size) break;
    for (const DBFField* f : memoFields) {
      std::string_view b =
          data.substr(static_cast<std::size_t>(start + f->offset), static_cast<std::size_t>(f->length));
      std::int64_t block = 0;
      if (b.size() == 4) {
        block = bytes::le32(b, 0);
      } else if (b.size() == 10 && header.flavor == DBFFlavor::clipperSix && !allBytesAre(b, isBlankOrDigit)) {
        // A packed reference, told apart by the same digit test as in decodeMemo; reading it as
        // text would fail.
        continue;
      } else if (readTextReference(b, block) != Reference::number) {
        continue;
      }
      if (isBlockStart(block)) starts.push_back(block);
    }
  }
  // unique drops only adjacent repeats, so the sort must come first, and the binary search in
  // decodeMemo depends on the same order.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

CellValue DBFTable::numberCell(std::string_view text, std::int64_t decimals) {
  CellValue c;
  // The text must hold at least one character, because the parser looks at the first without a
  // check.
  numberCellInto(text, decimals, c);
  return c;
}

std::string DBFTable::currencyText(std::int64_t amount) {
  char buffer[32];
  return std::string(formatCurrency(amount, buffer));
}

std::string DBFTable::doubleText(std::int64_t decimals, double value) {
  char buffer[400];
  // The view points into the local buffer, so the text is copied out before returning; infinity
  // and NaN give an empty string.
  return std::string(formatDouble(decimals, value, buffer));
}

}  // namespace vx
