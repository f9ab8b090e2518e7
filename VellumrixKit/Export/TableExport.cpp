/*
 * Turns the rows of a RecordTable into CSV text or an Excel workbook, each built in one growing
 * buffer. csv() writes a byte order mark, a header line and one line per row index, passing cells
 * through appendCsvCell(). xlsx() adds the small fixed parts to a ZipPackage first, then
 * SheetWriter writes the worksheet straight into the package's body as the last entry. Text is
 * either quoted for CSV, with a guard against formulas, or escaped for XML, which drops characters
 * XML cannot hold. decimalShape() decides which numbers stay numbers in the workbook and which
 * become text to keep their digits.
 */
#include "VellumrixKit/Export/TableExport.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "TextKit/Text.h"
#include "VellumrixKit/Export/ZipPackage.h"

namespace vx::TableExport {
namespace {

// Up-front reservations stay modest so that a large export starts writing instead of failing
// to allocate; the buffers grow past them as needed.
constexpr std::int64_t reservationCap = std::int64_t{256} << 20;

// Estimates the buffer size, capped at reservationCap. Dividing the cap by perCell, instead of
// multiplying the cells first, keeps a huge cell count from overflowing. 1000 rows of 10 columns
// at 24 bytes plus 1024 extra give 241,024 bytes.
std::size_t reservation(std::int64_t rows, std::size_t columns, std::int64_t perCell, std::int64_t extra) {
  std::int64_t cells = rows * static_cast<std::int64_t>(std::min<std::size_t>(columns, 1 << 20));
  std::int64_t bytes = cells > reservationCap / perCell ? reservationCap : cells * perCell + extra;
  return static_cast<std::size_t>(std::min(bytes, reservationCap));
}

constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

constexpr std::string_view contentTypesPart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

constexpr std::string_view rootRelationshipsPart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// Split in two around the sheet name, which lands inside an attribute and so must be escaped. The
// rId1 in the closing half has to match the worksheet's Id in workbookRelationshipsPart.
constexpr std::string_view workbookPartStart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name=")";
constexpr std::string_view workbookPartEnd = R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)";

constexpr std::string_view workbookRelationshipsPart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" )"
    R"(Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" )"
    R"(Target="styles.xml"/>)"
    R"(</Relationships>)";

// Cells refer to the cellXfs entries by position: 0 is the default, 1 the bold header, 2 a date, 3
// a date with time. SheetWriter writes these indexes as literals, so a new format belongs at the
// end of the list, with its count raised.
constexpr std::string_view stylesPart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd\ hh:mm:ss"/></numFmts>)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="0" fontId="1" applyFont="1"/>)"
    R"(<xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164" applyNumberFormat="1"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// Leaves sheetData and worksheet open; xlsx() closes both after the last row. The pane keeps row
// 1, the header, in view while scrolling.
constexpr std::string_view worksheetStart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<sheetViews><sheetView workbookViewId="0">)"
    R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)"
    R"(</sheetView></sheetViews><sheetData>)";
// Pins the length of each fixed part, so an accidental edit that adds or loses a byte stops the
// build. A deliberate change must update the number here.
static_assert(declaration.size() == 55 && worksheetStart.size() == 284);
static_assert(contentTypesPart.size() == 679 && rootRelationshipsPart.size() == 295);
static_assert(workbookPartStart.size() + workbookPartEnd.size() == 277);
static_assert(workbookRelationshipsPart.size() == 423 && stylesPart.size() == 832);

// Bytes that need a look in XML text: the markup characters, the C0 controls, and 0xEF, the
// lead byte of U+FFFE and U+FFFF.
struct XmlByteTable {
  bool special[256] = {};
  constexpr XmlByteTable() {
    for (int b = 0; b < 0x20; ++b) special[b] = true;
    special[static_cast<unsigned char>('"')] = true;
    special[static_cast<unsigned char>('&')] = true;
    special[static_cast<unsigned char>('<')] = true;
    special[static_cast<unsigned char>('>')] = true;
    special[0xEF] = true;
  }
};
constexpr XmlByteTable xmlBytes;

// The position of the first byte from `from` on that `marked` holds, or s.size(). `block`
// marks the same bytes in 16 at once: most texts have none, and are passed over a block at a time.
template <class Block>
std::size_t findMarked(std::string_view s, std::size_t from, const bool* marked, Block block) {
#if defined(__SSE2__)
  // A block is loaded only while 16 whole bytes remain, so the load does not read past the end of
  // the text. The shorter tail goes through the table below.
  while (from + 16 <= s.size()) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + from));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(block(v)));
    // Bit n of the mask stands for byte n of the block, so the lowest set bit is the first hit:
    // bit 5 in a block begun at 32 gives position 37.
    if (bits != 0) return from + static_cast<std::size_t>(std::countr_zero(bits));
    from += 16;
  }
#else
  (void)block;
#endif
  while (from < s.size() && !marked[static_cast<unsigned char>(s[from])]) ++from;
  return from;
}

#if defined(__SSE2__)
// Sets every byte of the result that equals one of the given bytes to 0xFF and the others to 0,
// the form findMarked() needs for its mask.
__m128i anyOf(__m128i v, std::initializer_list<char> bytes) {
  __m128i hits = _mm_setzero_si128();
  for (char b : bytes) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(b)));
  return hits;
}
#endif

// The bytes of xmlBytes.
std::size_t findXmlSpecial(std::string_view s, std::size_t from) {
  return findMarked(s, from, xmlBytes.special, [](auto v) {
#if defined(__SSE2__)
    // The smaller of a byte and 0x1F is the byte itself exactly when it is a C0 control. SSE2
    // compares bytes for order only as signed values, which would count 0x80 and above as controls
    // too. Both lines must mark the same bytes as xmlBytes, or a character would be treated
    // differently in a block than in the tail.
    __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    return _mm_or_si128(controls, anyOf(v, {'"', '&', '<', '>', static_cast<char>(0xEF)}));
#else
    return v;
#endif
  });
}

// Expects 0xEF at i. U+FFFE is EF BF BE and U+FFFF is EF BF BF; a sequence broken off by the end
// of the text does not match.
bool isNoncharacterFFFEOrFFFF(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
         (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF);
}

// The three controls below 0x20 that XML 1.0 allows in a document.
bool isKeptControl(unsigned char b) { return b == '\t' || b == '\n' || b == '\r'; }

// Works on std::string and ByteBuffer alike.
template <class Out>
void appendXmlEscaped(Out& out, std::string_view s) {
  // Start of the bytes not copied yet. Unchanged stretches are copied whole when a replacement
  // interrupts them: for "a<b" the hit at 1 copies "a", writes the reference and moves run to 2,
  // and the final append copies "b".
  std::size_t run = 0;
  for (std::size_t i = findXmlSpecial(s, 0); i < s.size(); i = findXmlSpecial(s, i + 1)) {
    auto b = static_cast<unsigned char>(s[i]);
    std::string_view replacement;
    std::size_t skip = 1;
    switch (b) {
      case '"': replacement = "&quot;"; break;
      case '&': replacement = "&amp;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      // Every XML reader turns a literal CR, alone or before LF, into LF; a reference survives.
      case '\r': replacement = "&#13;"; break;
      case 0xEF:
        // Many ordinary characters start with 0xEF as well, U+FEFF for one. Continuing leaves run
        // where it is, so their bytes go out with the next stretch.
        if (!isNoncharacterFFFEOrFFFF(s, i)) continue;
        skip = 3;
        break;
      default:
        // Tab and line feed stay as they are. Any other control leaves the replacement empty,
        // which drops it.
        if (isKeptControl(b)) continue;
        break;
    }
    out.append(s.substr(run, i - run));
    out.append(replacement);
    // The loop resumes its search at i + 1, so a dropped three-byte character moves i by two here.
    i += skip - 1;
    run = i + 1;
  }
  out.append(s.substr(run));
}

// Drops the same characters as appendXmlEscaped() but leaves markup characters unescaped, so a
// length measured afterwards counts text and not entity references.
std::string withoutXmlInvalid(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 && !isKeptControl(b)) continue;
    if (b == 0xEF && isNoncharacterFFFEOrFFFF(s, i)) {
      i += 2;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

bool isContinuationByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// Counts one unit per lead byte and two where a four-byte sequence starts, since such a character
// needs a surrogate pair. An "a" followed by an emoji of four bytes is 5 bytes but 3 units. The
// text is expected to be valid UTF-8.
std::size_t utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (char ch : s) {
    auto b = static_cast<unsigned char>(ch);
    if (!isContinuationByte(b)) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The longest prefix of whole user-perceived characters within `limit` UTF-16 units.
std::string_view wholeCharactersWithin(std::string_view s, std::size_t limit) {
  if (s.size() <= limit || utf16Length(s) <= limit) return s;
  // First finds the longest run of whole code points that fits; end is its length in bytes. With a
  // limit of 31 and 30 units used, a character of two units is left out entirely, so no surrogate
  // pair is split.
  std::size_t end = 0, units = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (isContinuationByte(b)) continue;
    std::size_t width = b >= 0xF0 ? 2 : 1;
    if (units + width > limit) break;
    units += width;
    end = i + 1;
    while (end < s.size() && isContinuationByte(static_cast<unsigned char>(s[end]))) ++end;
  }
  // Character boundaries inside a prefix are those of the whole text; only the prefix's last
  // character may be a piece of a longer one.
  std::size_t count = text::characterCount(s.substr(0, end));
  if (count == 0) return {};
  std::string_view whole = text::characterPrefix(s, count);
  // If the last counted character is longer in the full text than in the prefix, the cut went
  // through it, and it is left out. An "e" whose combining accent fell beyond the limit is
  // dropped, not kept without its accent.
  return whole.size() <= end ? whole : text::characterPrefix(s, count - 1);
}

// Line feed, carriage return, double quote and comma: the bytes that make a CSV field quoted.
constexpr std::array<bool, 256> csvQuoteBytes = [] {
  std::array<bool, 256> bytes{};
  for (unsigned char b : {'\n', '\r', '"', ','}) bytes[b] = true;
  return bytes;
}();

// Looks at the first character alone: these are the ones that can make a spreadsheet evaluate a
// field, or reach such a character after a leading tab or carriage return.
bool isFormulaStart(std::string_view t) {
  if (t.empty()) return false;
  switch (t.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
  }
}

// Writes one field, quoted where needed. A space at either end also forces quotes, although
// needsQuotes() does not report it. The guarding apostrophe goes inside the quotes, so it becomes
// part of the field's value: the guarded text =A1,B1 is written as "'=A1,B1".
template <class Out>
void appendCsvField(Out& out, std::string_view t, bool guarded) {
  bool guard = guarded && isFormulaStart(t);
  bool quote = needsQuotes(t) || (!t.empty() && (t.front() == ' ' || t.back() == ' '));
  if (!quote) {
    if (guard) out.push_back('\'');
    out.append(t);
    return;
  }
  out.push_back('"');
  if (guard) out.push_back('\'');
  std::size_t run = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '"') continue;
    // Copies up to and including the quote, then the next line adds its double, so a"b comes out
    // as "a""b".
    out.append(t.substr(run, i + 1 - run));
    out.push_back('"');
    run = i + 1;
  }
  out.append(t.substr(run));
  out.push_back('"');
}

// Only text cells (memo cells among them) carry what a spreadsheet could take for a formula.
template <class Out>
void appendCsvCell(Out& out, const CellValue& cell, std::string& scratch) {
  // Numbers skip the guard so that -5 stays a number, while the text -5 gets an apostrophe in
  // front. Other kinds are rendered into scratch, which the caller passes in so that its memory is
  // reused from cell to cell.
  switch (cell.kind()) {
    case CellValue::Kind::text: appendCsvField(out, cell.string(), true); return;
    case CellValue::Kind::number: appendCsvField(out, cell.string(), false); return;
    default:
      scratch.clear();
      cell.appendText(scratch);
      appendCsvField(out, scratch, false);
      return;
  }
}

// What decimalShape() learns about a number's text: whether it is a bare decimal without an
// exponent, and how many digits carry its value.
struct DecimalShape {
  bool plain = false;
  std::int64_t significant = 0;
};

// isPlainDecimal and significantDigits in one pass.
DecimalShape decimalShape(std::string_view t) {
  DecimalShape shape;
  // first and last count digits, not positions, so a dot between them does not add to the span. In
  // "-0.0120" the digits are 0, 0, 1, 2, 0; first is 2 and last is 3, which makes two significant
  // digits.
  std::int64_t digits = 0, first = -1, last = -1, dots = 0;
  bool plain = true;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char ch = t[i];
    if (ch >= '0' && ch <= '9') {
      if (ch != '0') {
        if (first < 0) first = digits;
        last = digits;
      }
      ++digits;
    } else if (ch == '.') {
      plain = plain && ++dots == 1;
    } else if (!(ch == '-' && i == 0)) {
      plain = false;
    }
  }
  // Requiring a digit rejects the empty text, "-" and ".". A text of zeros is plain but has no
  // significant digits.
  shape.plain = plain && digits > 0;
  shape.significant = first < 0 ? 0 : last - first + 1;
  return shape;
}

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// whatever the locale. That takes at most 24 characters, so 32 bytes are enough, and only the
// written ones are committed.
void appendShortest(ByteBuffer& out, double value) {
  char* p = out.room(32);
  out.commit(static_cast<std::size_t>(std::to_chars(p, p + 32, value).ptr - p));
}

// The longest 64-bit value has 20 characters with its sign, so 24 bytes hold it.
template <class Integer>
void appendDecimal(ByteBuffer& out, Integer value) {
  char* p = out.room(24);
  out.commit(static_cast<std::size_t>(std::to_chars(p, p + 24, value).ptr - p));
}

// Writes the worksheet part straight into the package's body.
class SheetWriter {
 public:
  // Prepares the opening text of a cell for each column. Use it in order: header() once, then
  // beginRow(), the row's cells from left to right, and endRow() for each row. The columns passed
  // later must not outnumber columnCount, which sizes both vectors.
  SheetWriter(ByteBuffer& out, std::size_t columnCount) : out_(out) {
    // The column letters are made once, not per cell.
    cellStarts_.reserve(columnCount);
    for (std::size_t c = 0; c < columnCount; ++c) {
      cellStarts_.push_back(R"(<c r=")" + columnLetters(static_cast<std::int64_t>(c) + 1));
      FixedStart fixed;
      fixed.size = cellStarts_.back().size();
      // The opening markup takes 6 bytes, which leaves 10 for column letters. A longer start keeps
      // its size but copies no bytes, and open() then falls back to cellStarts_.
      if (fixed.size <= fixed.bytes.size()) std::memcpy(fixed.bytes.data(), cellStarts_.back().data(), fixed.size);
      fixedStarts_.push_back(fixed);
    }
  }

  // Writes row 1 with the number as a literal, since rowText_ is empty until the first beginRow().
  // Names are stored as bold inline strings.
  void header(const std::vector<ColumnInfo>& columns) {
    out_.append(R"(<row r="1">)");
    for (std::size_t c = 0; c < columns.size(); ++c) {
      out_.append(cellStarts_[c]);
      out_.append(R"(1" t="inlineStr" s="1"><is><t xml:space="preserve">)");
      appendXmlEscaped(out_, columns[c].name);
      out_.append("</t></is></c>");
    }
    out_.append("</row>");
  }

  // Must run before the row's cells, because open() takes the row number from here. rowText_
  // points into this object's own rowDigits_, so a copied writer would hold a view into the
  // original.
  void beginRow(std::int64_t sheetRow) {
    char* end = std::to_chars(rowDigits_, rowDigits_ + sizeof rowDigits_, sheetRow).ptr;
    rowText_ = std::string_view(rowDigits_, static_cast<std::size_t>(end - rowDigits_));
    out_.append(R"(<row r=")");
    out_.append(rowText_);
    out_.append(R"(">)");
  }
  void endRow() { out_.append("</row>"); }

  // Writes one data cell in the form its kind calls for. Null and unreadable values, like numbers
  // that are not finite, write nothing; the cells after them keep their place because each carries
  // its own reference.
  void cell(std::size_t column, const CellValue& cell) {
    using K = CellValue::Kind;
    switch (cell.kind()) {
      case K::text: return text(column, cell.string());
      case K::binary:
        scratch_.clear();
        cell.appendText(scratch_);
        return text(column, scratch_);
      case K::number: return number(column, cell);
      case K::integer: {
        char digits[24];
        std::string_view d(
            digits,
            static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, cell.integerValue()).ptr - digits));
        // Excel keeps 15 significant digits, so a longer integer goes in as text. 1234567890123456
        // has 16 and becomes text; 1000000000000000000 has one and stays a number.
        if (decimalShape(d).significant > 15) return inlineString(column, d);
        return value(column, "", d);
      }
      case K::date: {
        // A date without a serial number is written as text instead of being left out.
        auto serial = cell.date().spreadsheetSerial();
        if (!serial) return dateText(column, cell);
        open(column, R"(" s="2"><v>)");
        appendDecimal(out_, *serial);
        out_.append("</v></c>");
        return;
      }
      case K::dateTime: {
        auto serial = cell.date().spreadsheetSerial();
        if (!serial) return dateText(column, cell);
        open(column, R"(" s="3"><v>)");
        // The whole part is the day and the fraction the time of day: 43,200,000 milliseconds
        // after midnight on day 45000 give 45000.5.
        appendShortest(out_, static_cast<double>(cell.milliseconds()) / 86400000.0 + static_cast<double>(*serial));
        out_.append("</v></c>");
        return;
      }
      // The attribute text begins by closing the cell reference and leaves its own value open,
      // because value() adds the closing quote.
      case K::boolean: return value(column, R"(" t="b)", cell.boolValue() ? "1" : "0");
      case K::unreadable:
      case K::null: return;
    }
  }

  std::int64_t cutCells() const { return cutCells_; }

 private:
  // Starts a cell up to its reference, such as B7, and leaves the reference's quote open. The text
  // in rest has to begin with that quote or, as in value(), be followed by it.
  void open(std::size_t column, std::string_view rest) {
    // Copies of a fixed size compile to a few moves instead of two library calls per cell; the
    // bytes past the real ends are overwritten next or lie beyond the committed size.
    const FixedStart& start = fixedStarts_[column];
    if (start.size <= start.bytes.size()) {
      // Room for both full-size copies, 16 and 24 bytes, though fewer count. For B7 the start is 7
      // bytes, the digit overwrites the padding after it, and 8 bytes are committed.
      char* p = out_.room(start.bytes.size() + sizeof rowDigits_);
      std::memcpy(p, start.bytes.data(), start.bytes.size());
      std::memcpy(p + start.size, rowDigits_, sizeof rowDigits_);
      out_.commit(start.size + rowText_.size());
    } else {
      out_.append(cellStarts_[column]);
      out_.append(rowText_);
    }
    out_.append(rest);
  }

  // Writes v without escaping, so it may hold only characters that need none; the callers pass
  // digits, signs and dots.
  void value(std::size_t column, std::string_view attributes, std::string_view v) {
    open(column, attributes);
    out_.append(R"("><v>)");
    out_.append(v);
    out_.append("</v></c>");
  }

  // Keeps the text inside the cell, so the workbook needs no shared strings part. Without the
  // preserve attribute a reader may drop spaces at the ends.
  void inlineString(std::size_t column, std::string_view s) {
    open(column, R"(" t="inlineStr"><is><t xml:space="preserve">)");
    appendXmlEscaped(out_, s);
    out_.append("</t></is></c>");
  }

  void text(std::size_t column, std::string_view s) {
    // UTF-16 never needs more units than UTF-8 has bytes: short texts cannot be cut, and the
    // escaping drops exactly what cleaning would.
    if (s.size() <= static_cast<std::size_t>(maxCellText)) return inlineString(column, s);
    // More bytes than the limit need not mean a cut: 20,000 two-byte characters are 40,000 bytes
    // but 20,000 units. The counter therefore follows the result and not the size.
    CleanedText cleaned = cleanedCellText(s);
    if (cleaned.cut) ++cutCells_;
    inlineString(column, cleaned.text);
  }

  // Chooses among three forms. A plain decimal of at most 15 significant digits is written as it
  // stands, so 1.50 keeps its zero; a longer one becomes text to save its digits; anything else,
  // such as 1e5, is written from the parsed double.
  void number(std::size_t column, const CellValue& cell) {
    double v = cell.numberValue();
    if (!std::isfinite(v)) return;
    std::string_view t = cell.string();
    DecimalShape shape = decimalShape(t);
    if (shape.plain && shape.significant <= 15) return value(column, "", t);
    if (shape.plain) return inlineString(column, t);
    open(column, R"("><v>)");
    appendShortest(out_, v);
    out_.append("</v></c>");
  }

  void dateText(std::size_t column, const CellValue& cell) {
    scratch_.clear();
    cell.appendText(scratch_);
    inlineString(column, scratch_);
  }

  ByteBuffer& out_;
  struct FixedStart {
    std::array<char, 16> bytes{};
    std::size_t size = 0;
  };
  std::vector<std::string> cellStarts_;  // `<c r="` and the column's letters
  std::vector<FixedStart> fixedStarts_;  // the same, when they fit
  // open() copies the whole array, so digits left from an earlier row may follow the current ones;
  // rowText_ gives the length that counts.
  char rowDigits_[24] = {};
  std::string_view rowText_;
  std::string scratch_;
  std::int64_t cutCells_ = 0;
};

}  // namespace

bool needsQuotes(std::string_view text) {
  for (char ch : text) {
    if (csvQuoteBytes[static_cast<unsigned char>(ch)]) return true;
  }
  return false;
}

bool isPlainDecimal(std::string_view text) { return decimalShape(text).plain; }

std::int64_t significantDigits(std::string_view text) { return decimalShape(text).significant; }

std::string xmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendXmlEscaped(out, text);
  return out;
}

// Cleaning comes first so that dropped characters do not use up the limit. The flag reports
// shortening alone: losing a control character leaves it false.
CleanedText cleanedCellText(std::string_view text) {
  std::string cleaned = withoutXmlInvalid(text);
  std::string_view kept = wholeCharactersWithin(cleaned, static_cast<std::size_t>(maxCellText));
  if (kept.size() == cleaned.size()) return {std::move(cleaned), false};
  return {std::string(kept), true};
}

std::string safeSheetName(std::string_view name) {
  // Taking the 30 characters first gives the same result: the replacements keep every
  // character boundary.
  std::string_view kept = text::characterPrefix(name, 30);
  // Holds the start of each character and the end of the last, one entry more than there are
  // characters; hence the loop stops one short.
  std::vector<std::size_t> boundaries = text::characterBoundaries(kept);
  std::string replaced;
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    std::string_view character = kept.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
    // Excel refuses these characters in a sheet name. Each becomes an underscore, so "a/b" turns
    // into "a_b".
    bool forbidden = character.size() == 1 && std::string_view(":\\/?*[]").find(character[0]) != std::string_view::npos;
    replaced.append(forbidden ? std::string_view("_") : character);
  }
  // Excel calls a workbook damaged when a sheet name passes 31 UTF-16 units.
  std::string_view cut = wholeCharactersWithin(replaced, 31);
  // Excel does not accept an apostrophe at either end of a sheet name. Trimming follows the cut
  // because the cut can bring a new character to the end. A name made of nothing but apostrophes
  // and spaces falls back to Sheet1.
  std::size_t begin = cut.find_first_not_of("' ");
  std::string result = begin == std::string_view::npos
                           ? std::string()
                           : std::string(cut.substr(begin, cut.find_last_not_of("' ") + 1 - begin));
  if (result.empty()) return "Sheet1";
  std::string lower = result;
  for (char& ch : lower) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  // Only ASCII letters lower-case to the ASCII letters of this word.
  if (lower == "history") result.push_back('_');
  return result;
}

// Counts in base 26 without a zero digit, hence the n - 1 in both steps. For 28, 27 % 26 is 1 and
// gives B, then 27 / 26 leaves 1, which gives A in front: AB. Expects a number of at least 1.
std::string columnLetters(std::int64_t number) {
  std::string letters;
  std::int64_t n = number;
  while (true) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    if (n <= 26) break;
    n = (n - 1) / 26;
  }
  return letters;
}

// Takes the same path as the cells in csv(), but a lone empty field stays empty here, because
// endLine() adds those quotes.
std::string csvField(const RecordTable& table, std::int64_t row, std::int64_t column) {
  std::string field, scratch;
  appendCsvCell(field, table.cell(row, column), scratch);
  return field;
}

namespace {

// Many CSV readers skip an empty line as no row at all: a lone empty field is written quoted.
void endLine(ByteBuffer& out, std::size_t lineStart, std::size_t columnCount) {
  // An unchanged size since lineStart means the single field wrote nothing.
  if (columnCount == 1 && out.size() == lineStart) out.append("\"\"");
  out.append("\r\n");
}

}  // namespace

ByteBuffer csv(const RecordTable& table, const RowList& rows) {
  const auto& columns = table.columns();
  ByteBuffer out(reservation(static_cast<std::int64_t>(rows.size()), columns.size(), 8, 64));
  // The UTF-8 byte order mark, by which Excel recognizes the encoding. lineStart is taken after
  // it; otherwise an empty single header would not look empty to endLine().
  out.append("\xEF\xBB\xBF");
  std::size_t lineStart = out.size();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) out.push_back(',');
    // Column names are guarded like text cells, since a name can begin with an equals sign too.
    appendCsvField(out, columns[c].name, true);
  }
  endLine(out, lineStart, columns.size());
  // One cell and one scratch string serve the whole table, so their memory can be reused.
  CellValue cell;
  std::string scratch;
  auto columnCount = static_cast<std::int64_t>(columns.size());
  for (std::int64_t row : rows) {
    lineStart = out.size();
    for (std::int64_t c = 0; c < columnCount; ++c) {
      if (c > 0) out.push_back(',');
      table.cellInto(row, c, cell);
      appendCsvCell(out, cell, scratch);
    }
    endLine(out, lineStart, columns.size());
  }
  return out;
}

Workbook xlsx(const RecordTable& table, const RowList& rows, std::string_view sheetName) {
  const auto& columns = table.columns();
  auto rowCount = std::min(static_cast<std::int64_t>(rows.size()), maxRows);

  std::string workbookPart(workbookPartStart);
  // A name that Excel accepts can still hold an ampersand or a quote, so it is escaped after being
  // made safe.
  appendXmlEscaped(workbookPart, safeSheetName(sheetName));
  workbookPart.append(workbookPartEnd);

  std::size_t fixedParts = contentTypesPart.size() + rootRelationshipsPart.size() + workbookPart.size() +
                           workbookRelationshipsPart.size() + stylesPart.size() + 6 * 64;
  ZipPackage zip(ZipPackage::defaultByteLimit, fixedParts + reservation(rowCount, columns.size(), 24, 1024));
  zip.add("[Content_Types].xml", contentTypesPart);
  zip.add("_rels/.rels", rootRelationshipsPart);
  zip.add("xl/workbook.xml", workbookPart);
  zip.add("xl/_rels/workbook.xml.rels", workbookRelationshipsPart);
  zip.add("xl/styles.xml", stylesPart);

  // This is the package's own body, so nothing else may be added to the package until endEntry()
  // has patched the entry's header.
  ByteBuffer& out = zip.beginEntry("xl/worksheets/sheet1.xml");
  out.append(worksheetStart);
  SheetWriter sheet(out, columns.size());
  sheet.header(columns);
  CellValue cell;
  for (std::int64_t k = 0; k < rowCount; ++k) {
    // Row 1 is the header, so the data row at index 0 becomes sheet row 2.
    sheet.beginRow(k + 2);
    std::int64_t row = rows[static_cast<std::size_t>(k)];
    for (std::size_t c = 0; c < columns.size(); ++c) {
      table.cellInto(row, static_cast<std::int64_t>(c), cell);
      sheet.cell(c, cell);
    }
    sheet.endRow();
  }
  out.append("</sheetData></worksheet>");
  // The sheet is checksummed once it is complete, on several cores at once.
  zip.endEntry();
  // finish() throws here if the size limit was passed at any step; no earlier call reports it.
  return Workbook{zip.finish(), sheet.cutCells()};
}

}  // namespace vx::TableExport
