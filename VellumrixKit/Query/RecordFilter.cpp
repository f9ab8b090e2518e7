/*
 * Turns filter conditions into cell tests, runs them over a table's rows, and carries filters to
 * and from JSON and into hashes. apply asks each condition's matcher for a test; emptiness,
 * contains and startsWith work on the cell's text in any column, and the other operators go to a
 * builder chosen by the column's kind. The builders parse the operand once and capture the result,
 * so the loop over rows only compares. The same parsers serve isUsable, which tells beforehand
 * whether an operand can be read; matcher does not depend on that check and answers an unreadable
 * operand with a test that matches nothing.
 */
#include "VellumrixKit/Query/RecordFilter.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx {
namespace {

using Op = RecordFilter::Op;
using CellTest = RecordFilter::CellTest;
using DayRange = std::pair<DayDate, DayDate>;

// rawValue indexes this by the operator's numeric value, so the order has to follow the enum's.
// The names are also what the JSON holds: after a renaming, filters encoded earlier no longer
// decode.
constexpr std::array<std::string_view, 11> opNames = {"equals",      "notEquals", "contains",  "startsWith",
                                                      "greaterThan", "lessThan",  "atLeast",   "atMost",
                                                      "between",     "isEmpty",   "isNotEmpty"};

// Stands in for a condition whose operand cannot be read or whose operator the builder does not
// handle. Under matchAll one such test drops every row; otherwise it merely adds none.
CellTest never() {
  return [](const CellValue&) { return false; };
}

// The trimmed, folded core text of each cell goes to test; the buffers live with the test.
template <typename Test>
CellTest onFoldedText(Test test) {
  // Each call overwrites the two buffers, which saves allocations from cell to cell but means one
  // test must not run on two threads at once. apply builds its own tests on each call.
  return [test, scratch = std::string(), folded = std::string()](const CellValue& cell) mutable {
    query::trimFoldInto(query::coreText(cell, scratch), folded);
    return test(std::string_view(folded));
  };
}

// a and b must come in trimmed and folded, as the cell's text is by the time it is compared.
// Equality is by bytes, while the ordering operators go through text::compare.
CellTest textOrderTest(Op op, std::string a, std::string b) {
  auto order = [a](std::string_view t) { return text::compare(t, a); };
  switch (op) {
    case Op::equals: return onFoldedText([a](std::string_view t) { return t == a; });
    case Op::notEquals: return onFoldedText([a](std::string_view t) { return t != a; });
    case Op::greaterThan: return onFoldedText([order](std::string_view t) { return order(t) > 0; });
    case Op::lessThan: return onFoldedText([order](std::string_view t) { return order(t) < 0; });
    case Op::atLeast: return onFoldedText([order](std::string_view t) { return order(t) >= 0; });
    case Op::atMost: return onFoldedText([order](std::string_view t) { return order(t) <= 0; });
    case Op::between:
      // The ends are not swapped: an upper end below the lower one matches nothing.
      return onFoldedText([order, b](std::string_view t) { return order(t) >= 0 && text::compare(t, b) <= 0; });
    default: return never();
  }
}

// Cells that are neither number nor integer fail whatever the operator, so notEquals does not pick
// up null cells either.
template <typename Test>
CellTest onNumber(Test test) {
  return [test](const CellValue& cell) {
    if (cell.kind() == CellValue::Kind::number) return test(cell.numberValue());
    if (cell.kind() == CellValue::Kind::integer) return test(static_cast<double>(cell.integerValue()));
    return false;
  };
}

CellTest numberTest(Op op, const std::string& value, const std::optional<std::string>& value2) {
  auto parsed = RecordFilter::parseNumber(value);
  if (!parsed) return never();
  double v = *parsed;
  // A second operand that is missing or unreadable falls back to the first, so between 5 and "x"
  // matches just 5.
  double w = value2 ? RecordFilter::parseNumber(*value2).value_or(v) : v;
  switch (op) {
    case Op::equals: return onNumber([v](double x) { return x == v; });
    case Op::notEquals: return onNumber([v](double x) { return x != v; });
    case Op::greaterThan: return onNumber([v](double x) { return x > v; });
    case Op::lessThan: return onNumber([v](double x) { return x < v; });
    case Op::atLeast: return onNumber([v](double x) { return x >= v; });
    case Op::atMost: return onNumber([v](double x) { return x <= v; });
    case Op::between: {
      // Unlike text, numbers may come with their ends in either order: between 10 and 3 matches 3
      // to 10.
      double lo = std::min(v, w), hi = std::max(v, w);
      return onNumber([lo, hi](double x) { return lo <= x && x <= hi; });
    }
    default: return never();
  }
}

// Cells of other kinds fail every operator, notEquals included. A dateTime cell is compared by its
// date() alone, so its time of day plays no part.
template <typename Test>
CellTest onDay(Test test) {
  return [test](const CellValue& cell) {
    auto kind = cell.kind();
    return (kind == CellValue::Kind::date || kind == CellValue::Kind::dateTime) && test(cell.date());
  };
}

// The operand is a span of days, and each operator uses the end that fits it. With "2024-03",
// equals takes March 1 to 31, greaterThan starts after the 31st, lessThan stops before the 1st,
// atLeast starts on the 1st and atMost runs through the 31st.
CellTest dateTest(Op op, const std::string& value, const std::optional<std::string>& value2) {
  auto range = RecordFilter::parseDateRange(value);
  if (!range) return never();
  DayDate lo = range->first, hi = range->second;
  DayRange second = value2 ? RecordFilter::parseDateRange(*value2).value_or(*range) : *range;
  switch (op) {
    case Op::equals: return onDay([lo, hi](const DayDate& d) { return lo <= d && d <= hi; });
    case Op::notEquals: return onDay([lo, hi](const DayDate& d) { return d < lo || d > hi; });
    case Op::greaterThan: return onDay([hi](const DayDate& d) { return d > hi; });
    case Op::lessThan: return onDay([lo](const DayDate& d) { return d < lo; });
    case Op::atLeast: return onDay([lo](const DayDate& d) { return d >= lo; });
    case Op::atMost: return onDay([hi](const DayDate& d) { return d <= hi; });
    case Op::between: {
      // Covers both spans whole, whichever comes first: "2024-05" and "2024-03" give March 1 to
      // May 31.
      DayDate first = std::min(lo, second.first), last = std::max(hi, second.second);
      return onDay([first, last](const DayDate& d) { return first <= d && d <= last; });
    }
    default: return never();
  }
}

CellTest boolTest(Op op, const std::string& value) {
  auto parsed = RecordFilter::parseBool(value);
  if (!parsed) return never();
  // Ordering a truth value means nothing: every operator but notEquals asks for equality.
  bool wanted = op == Op::notEquals ? !*parsed : *parsed;
  return
      [wanted](const CellValue& cell) { return cell.kind() == CellValue::Kind::boolean && cell.boolValue() == wanted; };
}

// True for an empty text as well, which parseNumber relies on for a number without a fraction;
// isWholeNumber rules the empty case out itself.
bool isDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes one leading plus but no minus: "+5" passes, "+" and "-5" do not.
bool isWholeNumber(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  return !piece.empty() && isDigits(piece);
}

std::optional<std::int64_t> wholeNumber(std::string_view piece) {
  if (!isWholeNumber(piece)) return std::nullopt;
  return text::parseInteger(piece);
}

// Pieces between the marks: the first of 1 to 3 characters, every later one of exactly 3.
std::optional<std::string> groupedInteger(std::string_view text, char mark) {
  std::string joined;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    std::size_t end = text.find(mark, start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Checks lengths only. "1.234.567" joins to "1234567" and "12.34.567" fails at "34", but in
    // "1.2,345.6" the piece "1.2" passes, and it is parseNumber's digit check that refuses the
    // joined text.
    bool fits = first ? (piece.size() >= 1 && piece.size() <= 3) : piece.size() == 3;
    if (!fits) return std::nullopt;
    joined.append(piece);
    if (end == std::string_view::npos) return joined;
    start = end + 1;
  }
}

// Drops the signs and spaces wherever they stand, so "1 234 €" becomes "1234" and "$ -5" becomes
// "-5". The euro sign takes several bytes in UTF-8 and is skipped as a whole.
std::string withoutCurrencyAndSpaces(std::string_view text) {
  static constexpr std::string_view euro = "\u20AC";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '$' || text[i] == ' ') {
      ++i;
    } else if (text.substr(i).starts_with(euro)) {
      i += euro.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The integer part and the fraction of an unsigned number text of digits, "." and ",".
std::optional<std::pair<std::string, std::string>> splitNumber(std::string_view t) {
  auto dots = std::count(t.begin(), t.end(), '.');
  auto commas = std::count(t.begin(), t.end(), ',');
  // With both marks present the later one is the decimal mark and the other groups: "1.234,56" and
  // "1,234.56" both give "1234" and "56".
  if (dots > 0 && commas > 0) {
    std::size_t lastDot = t.rfind('.'), lastComma = t.rfind(',');
    std::size_t decimalAt = std::max(lastDot, lastComma);
    char grouping = lastDot > lastComma ? ',' : '.';
    auto integer = groupedInteger(t.substr(0, decimalAt), grouping);
    if (!integer) return std::nullopt;
    return std::pair{*integer, std::string(t.substr(decimalAt + 1))};
  }
  // Only one kind of mark is left here, and since a number has at most one decimal mark, a
  // repeated one must be grouping. "1,234,567" is read whole, and "1.2.3" is refused.
  if (dots + commas >= 2) {
    auto integer = groupedInteger(t, dots > 0 ? '.' : ',');
    if (!integer) return std::nullopt;
    return std::pair{*integer, std::string()};
  }
  if (dots + commas == 1) {
    std::size_t at = t.find_first_of(".,");
    std::string_view before = t.substr(0, at), after = t.substr(at + 1);
    // "1,500" groups thousands; "0,500", "1,5" and ",500" carry a fraction.
    if (after.size() == 3 && !before.empty() && before.size() <= 3 && before != "0") {
      return std::pair{std::string(before) + std::string(after), std::string()};
    }
    // Four or more digits before the mark rule grouping out, so "1234,567" is 1234.567, while
    // "12.500" was taken above as 12500. An empty front becomes "0": ".5" is 0.5.
    return std::pair{before.empty() ? std::string("0") : std::string(before), std::string(after)};
  }
  return std::pair{std::string(t), std::string()};
}

}  // namespace

std::string_view RecordFilter::rawValue(Op op) { return opNames[static_cast<std::size_t>(op)]; }

// The match is exact, case included. decodeCondition turns an unknown name into a decoding error.
std::optional<RecordFilter::Op> RecordFilter::opFromRawValue(std::string_view raw) {
  for (Op op : allOps) {
    if (rawValue(op) == raw) return op;
  }
  return std::nullopt;
}

// Tells whether the operands can be read for a column of this kind. It is stricter than matcher,
// which builds a test for any condition.
bool RecordFilter::Condition::isUsable(ColumnKind kind) const {
  if (!needsValue(op)) return true;
  // A blank operand is refused for text operators too, although matcher would let a blank contains
  // match every cell.
  if (text::trim(value).empty()) return false;
  // The parsing checks below read *value2 for between and rely on this line having ruled out a
  // missing one.
  if (op == Op::between && !value2) return false;
  // These two compare the cell's text, so on number and date columns the operand need not parse:
  // contains "20" is usable on a date column.
  bool onText = op == Op::contains || op == Op::startsWith;
  switch (kind) {
    case ColumnKind::text:
    case ColumnKind::memo: return true;
    case ColumnKind::number:
    case ColumnKind::integer: return onText || (parseNumber(value) && (op != Op::between || parseNumber(*value2)));
    case ColumnKind::date:
    case ColumnKind::dateTime:
      return onText || (parseDateRange(value) && (op != Op::between || parseDateRange(*value2)));
    // Ordering and text operators are refused for truth values, though matcher would still build a
    // test for them.
    case ColumnKind::boolean: return (op == Op::equals || op == Op::notEquals) && parseBool(value).has_value();
    case ColumnKind::binary: return false;
  }
  return false;
}

// The returned test holds copies of what it needs from the condition, so it may outlive it.
// Operators that work on text in any column are settled first; the rest depend on the kind.
RecordFilter::CellTest RecordFilter::Condition::matcher(ColumnKind kind) const {
  switch (op) {
    case Op::isEmpty:
    case Op::isNotEmpty: {
      bool wantEmpty = op == Op::isEmpty;
      return [wantEmpty, scratch = std::string()](const CellValue& cell) mutable {
        // A null cell and one holding nothing but white space both count as empty. No folding is
        // needed, since only the length after trimming matters.
        bool empty = cell.isNull() || text::trim(query::coreText(cell, scratch)).empty();
        return empty == wantEmpty;
      };
    }
    // An empty operand is found in every text, as a plain substring test finds it.
    case Op::contains:
      return onFoldedText(
          [v = query::trimFold(value)](std::string_view t) { return v.empty() || query::findBytes(t, v) != nullptr; });
    case Op::startsWith:
      return onFoldedText([v = query::trimFold(value)](std::string_view t) { return t.starts_with(v); });
    default: break;
  }
  switch (kind) {
    case ColumnKind::text:
    case ColumnKind::memo: {
      std::string a = query::trimFold(value);
      // Without a second operand, between has both ends at a and matches only text that compares
      // equal to it.
      std::string b = value2 ? query::trimFold(*value2) : a;
      return textOrderTest(op, std::move(a), std::move(b));
    }
    case ColumnKind::number:
    case ColumnKind::integer: return numberTest(op, value, value2);
    case ColumnKind::date:
    case ColumnKind::dateTime: return dateTest(op, value, value2);
    case ColumnKind::boolean: return boolTest(op, value);
    case ColumnKind::binary: return never();
  }
  return never();
}

// Kept rows stay in their incoming order. The tests are built once before the loop, so operands
// are not parsed again for each row.
RowList RecordFilter::apply(const RecordTable& table, const RowList& rows, std::stop_token stop) const {
  const auto& columns = table.columns();
  std::vector<std::pair<std::int64_t, CellTest>> tests;
  for (const auto& condition : conditions) {
    // A condition on a column the table lacks is left out rather than failed. The range check must
    // come before columns is indexed, as a decoded column can be any 64-bit number, negative ones
    // included.
    if (condition.column < 0 || condition.column >= static_cast<std::int64_t>(columns.size())) continue;
    tests.emplace_back(condition.column, condition.matcher(columns[condition.column].kind));
  }
  // With no condition left every row stays, even when matchAll is false; the loop below would then
  // drop them all.
  if (tests.empty()) return rows;

  RowList kept;
  CellValue cell;
  for (std::size_t position = 0; position < rows.size(); ++position) {
    // Rows kept so far are dropped. An empty list can also mean that nothing matched, so a caller
    // has to look at its stop token to tell the two apart.
    if (query::stopSeenAt(position, stop)) return {};
    std::int64_t row = rows[position];
    bool keep = matchAll;
    for (auto& [column, test] : tests) {
      table.cellInto(row, column, cell);
      // One comparison ends the row early in both modes. Under matchAll the first failed test
      // drops the row; otherwise the first passed test keeps it. If no test decides, keep holds
      // its starting value.
      if (test(cell) != matchAll) {
        keep = !matchAll;
        break;
      }
    }
    if (keep) kept.push_back(row);
  }
  return kept;
}

// Reads a typed amount with either "." or "," as the decimal mark, and gives none for anything
// else. The sign is looked for after currency signs and spaces are gone, so "-$5" and "$-5" both
// give -5.
std::optional<double> RecordFilter::parseNumber(std::string_view text) {
  std::string cleaned = withoutCurrencyAndSpaces(text);
  std::string_view t = text::trim(cleaned);
  bool negative = t.starts_with('-');
  if (negative || t.starts_with('+')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  bool anyDigit = false;
  // Refuses letters, exponents and a second sign before splitNumber sees the text, which expects
  // only digits and the two marks. A text of marks alone is caught by anyDigit.
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      anyDigit = true;
    } else if (c != '.' && c != ',') {
      return std::nullopt;
    }
  }
  if (!anyDigit) return std::nullopt;
  auto parts = splitNumber(t);
  // splitNumber does not look at the characters inside its parts, so a mark left in one of them is
  // caught here.
  if (!parts || !isDigits(parts->first) || !isDigits(parts->second)) return std::nullopt;
  // Writes the number again in one plain form for parseDecimal: "-1.234,50" becomes "-1234.50".
  std::string decimal = negative ? "-" : "";
  decimal += parts->first.empty() ? "0" : parts->first;
  if (!parts->second.empty()) decimal += "." + parts->second;
  return text::parseDecimal(decimal);
}

// Gives the first and last day that a year, a month or a day covers: "2024" is January 1 to
// December 31, "2024-02" is February 1 to 29, and "2024-02-10" is that day twice.
std::optional<std::pair<DayDate, DayDate>> RecordFilter::parseDateRange(std::string_view text) {
  std::string_view t = text::trim(text);
  std::vector<std::string_view> pieces;
  // Empty pieces are skipped, so doubled, leading or trailing dashes do not count. end is capped
  // at the text's size, so after the last piece start passes it and the loop ends.
  for (std::size_t start = 0; start <= t.size();) {
    std::size_t end = std::min(t.find('-', start), t.size());
    if (end > start) pieces.push_back(t.substr(start, end - start));
    start = end + 1;
  }
  if (pieces.empty() || pieces.size() > 3) return std::nullopt;
  // The year must have four characters, while month and day may have one digit, as in "2024-3-5".
  auto year = pieces[0].size() == 4 ? wholeNumber(pieces[0]) : std::nullopt;
  if (!year) return std::nullopt;
  if (pieces.size() == 1) return DayRange{DayDate{*year, 1, 1}, DayDate{*year, 12, 31}};
  auto month = wholeNumber(pieces[1]);
  if (!month || *month < 1 || *month > 12) return std::nullopt;
  if (pieces.size() == 2) {
    // Has to come before the search for the last day, which ends only when isValid accepts one.
    if (*year < 1 || *year > 9999) return std::nullopt;
    // Starts at 31 and steps back to the month's last day: for February 2024 it tries 31 and 30
    // and stops at 29.
    DayDate last{*year, *month, 31};
    while (!last.isValid()) --last.day;
    return DayRange{DayDate{*year, *month, 1}, last};
  }
  auto day = wholeNumber(pieces[2]);
  if (!day) return std::nullopt;
  DayDate date{*year, *month, *day};
  if (!date.isValid()) return std::nullopt;
  return DayRange{date, date};
}

std::optional<bool> RecordFilter::parseBool(std::string_view text) {
  // Folding turns "sí" into "si" and "YES" into "yes".
  std::string t = query::trimFold(text);
  // The text is compared after folding, so a word added to either list must be written in its
  // folded form. Text in neither list gives no value, and boolTest then matches nothing.
  for (std::string_view word : {"true", "yes", "t", "y", "1", "si"}) {
    if (t == word) return true;
  }
  for (std::string_view word : {"false", "no", "f", "n", "0"}) {
    if (t == word) return false;
  }
  return std::nullopt;
}

nlohmann::json RecordFilter::toJSON() const {
  auto list = nlohmann::json::array();
  for (const auto& condition : conditions) {
    nlohmann::json item = nlohmann::json::object();
    item["column"] = condition.column;
    item["op"] = rawValue(condition.op);
    item["value"] = condition.value;
    // Left out when unset, which decodeCondition reads back as no second operand; an empty string
    // is written and stays set.
    if (condition.value2) item["value2"] = *condition.value2;
    list.push_back(std::move(item));
  }
  nlohmann::json json = nlohmann::json::object();
  json["conditions"] = std::move(list);
  json["matchAll"] = matchAll;
  return json;
}

// The result is compact, on one line. Broken bytes are replaced by U+FFFD, so an operand holding
// them does not come back byte for byte.
std::string RecordFilter::encodeJSON() const {
  // Operands written by a model may hold broken UTF-8; the text still encodes.
  return toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Decoding failures go through here, and since it never returns, the checks below can use a value
// right after testing it.
[[noreturn]] void failDecoding(const std::string& why) { throw RecordFilterDecodingError(why); }

// The reference points into object and must not outlive it. A key holding null counts as present,
// and the type check is left to the caller.
const nlohmann::json& required(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) failDecoding(std::string("missing key \"") + key + "\"");
  return *it;
}

std::string requiredString(const nlohmann::json& object, const char* key) {
  const auto& value = required(object, key);
  if (!value.is_string()) failDecoding(std::string("\"") + key + "\" is not a string");
  return value.get<std::string>();
}

RecordFilter::Condition decodeCondition(const nlohmann::json& json) {
  if (!json.is_object()) failDecoding("a condition is not an object");
  const auto& column = required(json, "column");
  // An unsigned value above the signed 64-bit maximum would not survive get<std::int64_t>, so it
  // is refused first. JSON numbers written with a fraction, such as 3.0, are not integers here.
  // Negative columns pass, and apply skips them.
  bool fits = column.is_number_integer() &&
              (!column.is_number_unsigned() ||
               column.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (!fits) failDecoding("\"column\" is not a 64-bit integer");
  std::string opText = requiredString(json, "op");
  auto op = RecordFilter::opFromRawValue(opText);
  if (!op) failDecoding("\"op\" is not an operator: " + opText);
  RecordFilter::Condition condition{column.get<std::int64_t>(), *op, requiredString(json, "value"), std::nullopt};
  auto value2 = json.find("value2");
  if (value2 != json.end() && !value2->is_null()) {
    if (!value2->is_string()) failDecoding("\"value2\" is not a string");
    condition.value2 = value2->get<std::string>();
  }
  return condition;
}

}  // namespace

// One bad condition fails the whole filter, while unknown keys are ignored. Only the shape is
// checked: whether a column exists or an operand can be read shows later, in apply and isUsable.
RecordFilter RecordFilter::fromJSON(const nlohmann::json& json) {
  if (!json.is_object()) failDecoding("a filter is not an object");
  const auto& list = required(json, "conditions");
  if (!list.is_array()) failDecoding("\"conditions\" is not an array");
  const auto& matchAll = required(json, "matchAll");
  if (!matchAll.is_boolean()) failDecoding("\"matchAll\" is not a Boolean");
  RecordFilter filter{{}, matchAll.get<bool>()};
  for (const auto& item : list) filter.conditions.push_back(decodeCondition(item));
  return filter;
}

RecordFilter RecordFilter::decodeJSON(std::string_view text) {
  nlohmann::json json;
  // Parse errors are thrown again as RecordFilterDecodingError, so a caller catches one type for
  // both broken JSON and a wrong shape.
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    failDecoding(e.what());
  }
  return fromJSON(json);
}

}  // namespace vx

namespace {

// The old h enters its own update through the shifts, so the order in which values are mixed
// affects the result.
void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }

}  // namespace

// Equal conditions must hash alike, so a field may be mixed in only if equality compares it too.
std::size_t std::hash<vx::RecordFilter::Condition>::operator()(const vx::RecordFilter::Condition& c) const noexcept {
  std::size_t h = std::hash<std::int64_t>()(c.column);
  mix(h, std::hash<std::string_view>()(vx::RecordFilter::rawValue(c.op)));
  mix(h, std::hash<std::string>()(c.value));
  // Mixing the flag as well keeps an unset value2 apart from an empty one.
  mix(h, c.value2.has_value());
  if (c.value2) mix(h, std::hash<std::string>()(*c.value2));
  return h;
}

// Conditions are mixed in list order, so the same conditions in another order will usually hash
// differently, although apply would keep the same rows.
std::size_t std::hash<vx::RecordFilter>::operator()(const vx::RecordFilter& f) const noexcept {
  std::size_t h = f.conditions.size();
  for (const auto& c : f.conditions) mix(h, std::hash<vx::RecordFilter::Condition>()(c));
  mix(h, f.matchAll);
  return h;
}
