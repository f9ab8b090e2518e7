/*
 * Turns a question in plain words about a table into a RecordFilter with the help of a language
 * model. ask builds a prompt from the columns and some example values, has the session generate a
 * FilterAnswer, and passes that to filter. There each condition is checked against the table and
 * the question, and dropped if its column or operator is unknown or the question does not bear out
 * its value. When nothing survives, the result is no filter at all. The prompt building and the
 * checks keep no state between calls.
 */
#include "VellumrixKit/Ask/FilterAsker.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "AIKit/AIText.h"
#include "AIKit/Characters.h"
#include "TextKit/Text.h"
#include "VellumrixKit/Query/QueryText.h"

namespace vx {
namespace {

using ai::detail::Characters;

// Used both to work out the prompt's room and to limit the answer, so the two always agree.
constexpr std::int64_t answerTokens = 200;
// Tokens kept free beside the prompt, the instructions and the answer.
constexpr std::int64_t reserveTokens = 400;
// Bounds the reading per column, so a huge table does not slow the prompt down.
constexpr std::size_t exampleRows = 400;
constexpr std::size_t examplesPerColumn = 4;
constexpr std::size_t longestExample = 28;
constexpr std::size_t longestQuestion = 300;
// A folded value this short is too short to tell a guess from a code the question implies.
constexpr std::size_t shortValue = 4;
constexpr std::size_t longWord = 4;
constexpr std::size_t columnNameRun = 4;
constexpr double numberTolerance = 0.000001;

// English and Spanish words. They are compared with words of the folded question, so a new entry
// must be written in folded form.
constexpr std::array<std::string_view, 7> orWords = {"or", "either", "any", "o", "u", "cualquier", "cualquiera"};

// The text is a view into the string it was cut from, which must outlive the run. The count is in
// characters, not bytes: "año" counts 3 but takes 4 bytes in UTF-8.
struct Run {
  std::string_view text;
  std::size_t characters = 0;
};

// The maximal runs of characters of `text` for which `belongs` holds.
template <typename Belongs>
std::vector<Run> runsOf(std::string_view text, Belongs belongs) {
  Characters characters(text);
  std::vector<Run> runs;
  std::size_t start = 0;
  std::size_t count = 0;
  // Goes one step past the last character so that a run reaching the end of the text is still
  // closed and stored.
  for (std::size_t i = 0; i <= characters.size(); ++i) {
    if (i < characters.size() && belongs(characters[i])) {
      if (count++ == 0) start = characters.begin(i);
      continue;
    }
    if (count > 0) runs.push_back({text.substr(start, characters.begin(i) - start), count});
    count = 0;
  }
  return runs;
}

bool isLetter(std::string_view character) { return ai::detail::isLetter(character); }
bool isLetterOrNumber(std::string_view character) {
  return ai::detail::isLetter(character) || ai::detail::isNumber(character);
}

// The words of a text: its maximal runs of letters.
std::vector<Run> wordsOf(std::string_view text) { return runsOf(text, isLetter); }

std::string_view typeWord(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::number:
    case ColumnKind::integer: return "number";
    case ColumnKind::date:
    case ColumnKind::dateTime: return "date";
    case ColumnKind::boolean: return "true/false";
    case ColumnKind::text:
    case ColumnKind::memo: return "text";
    case ColumnKind::binary: break;
  }
  return "binary";
}

// Gives a line such as: - Price (number): "3", "5". Without examples it ends after the type.
std::string columnLine(const RecordTable& table, const RowList& rows, std::int64_t column) {
  const ColumnInfo& info = table.columns()[static_cast<std::size_t>(column)];
  std::string line = "- " + info.name + " (" + std::string(typeWord(info.kind)) + ")";
  std::vector<std::string> examples = FilterAsker::examples(table, rows, column);
  for (std::size_t i = 0; i < examples.size(); ++i) {
    line += i == 0 ? ": \"" : ", \"";
    line += ai::AIText::quoteSafe(examples[i]);
    line += '"';
  }
  return line;
}

// The tolerance is absolute and does not grow with the size of the numbers.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) < numberTolerance; }

// One shared number is enough. For between 10 and 20, a question that mentions only 10 bears out
// the whole condition.
bool isNumberGrounded(std::string_view value, const std::optional<std::string>& value2, std::string_view question) {
  std::vector<double> asked = FilterAsker::numbersInQuestion(question);
  std::vector<double> answered;
  if (auto number = RecordFilter::parseNumber(value)) answered.push_back(*number);
  if (value2)
    if (auto number = RecordFilter::parseNumber(*value2)) answered.push_back(*number);
  for (double a : answered)
    for (double q : asked)
      if (nearlyEqual(a, q)) return true;
  return false;
}

// A date is borne out by its year: the model may well pick the day or month itself.
bool isDateGrounded(std::string_view value, const std::optional<std::string>& value2, std::string_view question) {
  std::vector<std::int64_t> years;
  // Only whole numbers of four digits can be years, so the 5 and the 2.5 in a question are passed
  // over.
  for (double number : FilterAsker::numbersInQuestion(question))
    if (number == std::floor(number) && number >= 1000 && number <= 9999)
      years.push_back(static_cast<std::int64_t>(number));
  auto isAskedYear = [&](std::string_view text) {
    // Reads the year from the first four characters, so "2024-03-05" is compared as 2024.
    auto year = text::parseInteger(text::characterPrefix(text, 4));
    return year && std::find(years.begin(), years.end(), *year) != years.end();
  };
  return isAskedYear(value) || (value2 && isAskedYear(*value2));
}

}  // namespace

FilterAsker::FilterAsker(std::shared_ptr<ai::AIModel> model, ai::AISession::Duration timeout)
    : session(std::move(model), std::string(instructions), timeout) {}

std::int64_t FilterAsker::promptBudget() const { return session.promptRoom(answerTokens, reserveTokens); }

std::optional<RecordFilter> FilterAsker::ask(std::string_view question, const RecordTable& table, const RowList& rows,
                                             std::stop_token stop) const {
  std::vector<std::string> offered;
  for (const ColumnInfo& column : table.columns())
    if (column.kind != ColumnKind::binary) offered.push_back(column.name);
  // With no column to offer or a blank question there is nothing to ask, so the model is not
  // called.
  if (offered.empty() || text::trim(question).empty()) return std::nullopt;

  std::string promptText = prompt(table, rows, question, promptBudget());
  auto answer =
      session.generate<FilterAnswer>(promptText, FilterAnswer::schema(offered), answerTokens, std::move(stop));
  return filter(answer, question, table);
}

std::string FilterAsker::prompt(const RecordTable& table, const RowList& rows, std::string_view question,
                                std::int64_t budget) {
  std::string result = "Columns (name, type, examples):";
  const auto& columns = table.columns();
  std::int64_t used = 0;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    if (columns[column].kind == ColumnKind::binary) continue;
    std::string line = columnLine(table, rows, static_cast<std::int64_t>(column));
    used += static_cast<std::int64_t>(text::characterCount(line));
    // The first line that would pass the budget ends the list, even if a later one would fit. Only
    // column lines are counted, in characters; the heading and the question come on top.
    if (used > budget) break;
    result += '\n';
    result += line;
  }
  result += "\nQuestion: ";
  // Clipping comes last, so the limit applies to the text as it is sent, after quotes and line
  // breaks have been dealt with.
  result += ai::AIText::clip(ai::AIText::oneLine(ai::AIText::quoteSafe(question)), longestQuestion);
  return result;
}

std::vector<std::string> FilterAsker::examples(const RecordTable& table, const RowList& rows, std::int64_t column) {
  std::vector<std::string> taken;
  const std::int64_t rowCount = table.rowCount();
  const std::size_t scanned = std::min(rows.size(), exampleRows);
  CellValue cell;
  std::string scratch;
  for (std::size_t i = 0; i < scanned && taken.size() < examplesPerColumn; ++i) {
    // A stale row list must not read past the table.
    if (rows[i] < 0 || rows[i] >= rowCount) continue;
    table.cellInto(rows[i], column, cell);
    std::string example = ai::AIText::oneLine(query::coreText(cell, scratch));
    // Long values are skipped rather than cut, so the model is not shown a shortened value it
    // might copy into a condition.
    if (example.empty() || text::characterCount(example) > longestExample) continue;
    // Repeats take up none of the few places: cells A, A, B give the examples A and B.
    if (std::find(taken.begin(), taken.end(), example) != taken.end()) continue;
    taken.push_back(std::move(example));
  }
  return taken;
}

std::optional<RecordFilter> FilterAsker::filter(const FilterAnswer& answer, std::string_view question,
                                                const RecordTable& table) {
  const auto& columns = table.columns();
  std::vector<RecordFilter::Condition> kept;
  for (const FilterAnswer::Item& item : answer.conditions) {
    // The name must match exactly, and of several columns with the same name the first is taken.
    auto column =
        std::find_if(columns.begin(), columns.end(), [&](const ColumnInfo& info) { return info.name == item.column; });
    if (column == columns.end()) continue;
    auto op = RecordFilter::opFromRawValue(item.op);
    if (!op) continue;

    RecordFilter::Condition condition;
    condition.column = column - columns.begin();
    condition.op = *op;
    // The values are stored only where the operator uses them. Stray text from the model then
    // cannot make two otherwise equal conditions look different in the duplicate check below.
    if (*op == RecordFilter::Op::between && item.value2) condition.value2 = std::string(text::trim(*item.value2));
    if (RecordFilter::needsValue(*op)) condition.value = std::string(text::trim(item.value));
    const ColumnKind kind = column->kind;

    // contains and startsWith compare text whatever the column's type, so their value is checked
    // as text even on a number column.
    const bool textual = kind == ColumnKind::text || kind == ColumnKind::memo || *op == RecordFilter::Op::contains ||
                         *op == RecordFilter::Op::startsWith;
    // An operator without a value, such as isEmpty, goes to the other check even on a text column,
    // since there is no text to look for in the question.
    if (textual && RecordFilter::needsValue(*op)) {
      if (isUngroundedText(condition.value, question)) continue;
    } else if (isUngroundedValue(*op, condition.value, condition.value2, column->name, kind, question)) {
      continue;
    }
    if (!condition.isUsable(kind)) continue;
    if (std::find(kept.begin(), kept.end(), condition) != kept.end()) continue;
    kept.push_back(std::move(condition));
  }
  if (kept.empty()) return std::nullopt;
  // Matching any needs both the model's word and an "or" word in the question; otherwise every
  // condition must hold. "Price over 5 and under 9" stays a match of all even if the model answers
  // "any".
  const bool matchAny = answer.match == "any" && questionHasOrWord(question);
  return RecordFilter{std::move(kept), !matchAny};
}

// Rejects a text only on clear evidence: it is longer than four characters, has a word of at least
// four, and neither the whole nor any such word occurs in the question. "Berlin office" passes for
// "orders from Berlin" through its first word.
bool FilterAsker::isUngroundedText(std::string_view value, std::string_view question) {
  const std::string v = query::trimFold(value);
  if (text::characterCount(v) <= shortValue) return false;
  std::vector<Run> longWords = runsOf(v, isLetterOrNumber);
  // Short words could turn up inside almost any question, so they prove nothing. A code such as
  // "DE-12-AB" is left with no words and is kept.
  std::erase_if(longWords, [](const Run& word) { return word.characters < longWord; });
  if (longWords.empty()) return false;
  const std::string q = query::trimFold(question);
  if (q.find(v) != std::string::npos) return false;
  // Looks for the word anywhere, so "order" is also found within "orders".
  for (const Run& word : longWords)
    if (q.find(word.text) != std::string::npos) return false;
  return true;
}

bool FilterAsker::isUngroundedValue(RecordFilter::Op op, std::string_view value,
                                    const std::optional<std::string>& value2, std::string_view columnName,
                                    ColumnKind kind, std::string_view question) {
  // Naming the column is enough to accept any value for it, so this comes before the checks by
  // type.
  if (questionNamesColumn(columnName, question)) return false;
  // Without a value, only the column's name could have tied the condition to the question, and
  // that has just failed.
  if (!RecordFilter::needsValue(op)) return true;
  switch (kind) {
    case ColumnKind::number:
    case ColumnKind::integer: return !isNumberGrounded(value, value2, question);
    case ColumnKind::date:
    case ColumnKind::dateTime: return !isDateGrounded(value, value2, question);
    // Questions seldom spell out true or false, so a boolean condition rests on the column's name
    // alone.
    case ColumnKind::boolean: return true;
    // filter sends text columns here only with operators that need no value, which have already
    // returned above.
    case ColumnKind::text:
    case ColumnKind::memo:
    case ColumnKind::binary: break;
  }
  return false;
}

// Compares letters only, joined across spaces and marks. "Unit price" becomes "unitprice", and any
// four letters in a row found in the question count, so "pric" matches "what is the price".
bool FilterAsker::questionNamesColumn(std::string_view columnName, std::string_view question) {
  // The letters collected below are views into this string, so it must stay alive and unchanged
  // until the end.
  const std::string name = query::trimFold(columnName);
  std::vector<std::string_view> letters;
  for (const Run& run : runsOf(name, isLetter)) {
    Characters characters(run.text);
    for (std::size_t i = 0; i < characters.size(); ++i) letters.push_back(characters[i]);
  }
  if (letters.empty()) return false;
  const std::string q = query::trimFold(question);
  // A name under four letters must appear as a whole word, or "ID" would be found in "did".
  if (letters.size() < columnNameRun) {
    std::string word;
    for (std::string_view letter : letters) word += letter;
    for (const Run& questionWord : wordsOf(q))
      if (questionWord.text == word) return true;
    return false;
  }
  for (std::size_t i = 0; i + columnNameRun <= letters.size(); ++i) {
    std::string run;
    for (std::size_t j = i; j < i + columnNameRun; ++j) run += letters[j];
    if (q.find(run) != std::string::npos) return true;
  }
  return false;
}

std::vector<double> FilterAsker::numbersInQuestion(std::string_view question) {
  // The added space closes a number that ends the question, as the loop stores a token only on
  // meeting a character outside it.
  const std::string padded = std::string(question) + " ";
  Characters characters(padded);
  std::vector<double> numbers;
  std::string token;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    std::string_view character = characters[i];
    const bool isDigit = character.size() == 1 && character[0] >= '0' && character[0] <= '9';
    const bool isMark = character == "." || character == ",";
    // A point or comma counts only once a digit has begun the token, so punctuation between words
    // starts none.
    if (isDigit || (isMark && !token.empty())) {
      token += character;
      continue;
    }
    while (!token.empty() && (token.back() == '.' || token.back() == ',')) token.pop_back();
    // Also reached with an empty token, after each ordinary character, so parseNumber must give
    // nothing for empty text. In "in 2024, over 5." the trailing marks are gone by now, leaving
    // 2024 and 5.
    if (auto number = RecordFilter::parseNumber(token)) numbers.push_back(*number);
    token.clear();
  }
  return numbers;
}

// Compares whole words, so the "or" in "order" does not count.
bool FilterAsker::questionHasOrWord(std::string_view question) {
  const std::string q = query::trimFold(question);
  for (const Run& word : wordsOf(q))
    if (std::find(orWords.begin(), orWords.end(), word.text) != orWords.end()) return true;
  return false;
}

}  // namespace vx
