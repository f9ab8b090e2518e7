/*
 * Runs parsed JSON through AISchema::validate and compares the problem text word for word, nullopt
 * meaning that the value fits. The problem starts with a path that grows from the name passed in,
 * such as "answer.conditions[1].op", so a nested error can be located. Two helper schemas, one
 * nested in the other, serve the object and equality tests. The exact texts matter, because
 * AISession::generate passes them on as the message of a decoding failure.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AIKit/AISchema.h"

namespace vx::ai {
namespace {

using json = nlohmann::json;

// The name "answer" becomes the root of each path in the expected texts. Text that isn't JSON
// makes parse() throw, so cases must be well-formed.
std::optional<std::string> check(const AISchema& schema, const char* text) {
  return schema.validate(json::parse(text), "answer");
}

AISchema conditionSchema() {
  return AISchema::object({
      AIField("column", AISchema::choice({"NAME", "CITY"})),
      AIField("op", AISchema::choice({"equals", "contains"})),
      AIField("value", AISchema::string(), "empty for isEmpty and isNotEmpty"),
      AIField("value2", AISchema::optional(AISchema::string()), "only for between: the upper end"),
  });
}

// The nested list takes at most four conditions, and "conditions" is declared before "match", an
// order the object test relies on.
AISchema answerSchema() {
  return AISchema::object({
      AIField("conditions", AISchema::array(conditionSchema(), 4)),
      AIField("match", AISchema::choice({"all", "any"}), "all: every condition must hold; any: at least one"),
  });
}

TEST(AISchema, ChecksEachCaseWithItsProblemText) {
  // Both ends belong to the range: 10 passes and 11 does not.
  const AISchema range = AISchema::integer(AISchema::Range{1, 10});
  struct Case {
    AISchema schema;
    const char* json;
    std::optional<std::string> problem;
  };
  // Numbers are judged by value, not by spelling: 10.0 is whole and 10.5 is not. Values beyond a
  // signed 64-bit integer must still be compared and printed exactly, as 18446744073709551615 and
  // 1e30 show; 1e30 prints as the double nearest to it. Without a range, 1e30 passes.
  const Case cases[] = {
      {range, "10", std::nullopt},
      {range, "10.0", std::nullopt},
      {range, "10.5", "answer: not a whole number"},
      {range, "11", "answer: 11 is outside 1...10"},
      {range, "-3", "answer: -3 is outside 1...10"},
      {range, "true", std::nullopt},                    // a boolean counts as 1
      {range, "false", "answer: 0 is outside 1...10"},  // and as 0
      {range, "\"5\"", "answer: not a whole number"},
      {range, "18446744073709551615", "answer: 18446744073709551615 is outside 1...10"},
      {range, "1e30", "answer: 1000000000000000019884624838656 is outside 1...10"},
      {AISchema::integer(AISchema::Range{-5, -1}), "-1.0", std::nullopt},
      {AISchema::integer(), "1e30", std::nullopt},
      {AISchema::choice({"all", "any"}), "\"any\"", std::nullopt},
      {AISchema::choice({"all", "any"}), "\"All\"", "answer: “All” isn't one of the choices"},
      {AISchema::choice({"all", "any"}), "3", "answer: not text"},
      {AISchema::string(), "null", "answer: not text"},
      {AISchema::number(), "2.5", std::nullopt},
      {AISchema::number(), "true", std::nullopt},
      {AISchema::number(), "\"2\"", "answer: not a number"},
      {AISchema::boolean(), "false", std::nullopt},
      {AISchema::boolean(), "0", "answer: not true/false"},
      {AISchema::array(AISchema::string()), "{}", "answer: not a list"},
      {AISchema::array(AISchema::string()), "[\"a\", 2]", "answer[1]: not text"},
      {AISchema::object({}), "[]", "answer: not an object"},
      {AISchema::optional(AISchema::boolean()), "null", std::nullopt},
      {AISchema::optional(AISchema::boolean()), "1", "answer: not true/false"},
  };
  // The JSON text is printed on a mismatch because the problem alone would not tell which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(check(c.schema, c.json), c.problem) << c.json;
}

TEST(AISchema, QuotesAtMostFortyCharactersOfAWrongChoice) {
  std::string value(60, 'x');
  value.replace(38, 1, "é");  // a two-byte character inside the quoted part still counts once
  auto problem = AISchema::choice({"a"}).validate(json(value), "answer.match");
  // The quote holds 38 x, the é and one more x: 40 characters, but 41 bytes, and substr counts
  // bytes.
  std::string quoted = value.substr(0, 41);
  EXPECT_EQ(problem, "answer.match: “" + quoted + "” isn't one of the choices");
}

TEST(AISchema, ChecksObjectsFieldByFieldInDeclaredOrder) {
  const AISchema schema = answerSchema();
  // Keys that the schema doesn't declare are ignored.
  EXPECT_EQ(check(schema, R"({"conditions": [], "match": "all", "extra": 1})"), std::nullopt);
  EXPECT_EQ(check(schema, R"({"conditions": []})"), "answer.match: missing");
  // Two things are wrong here, a missing list and a number for "match"; the field declared first
  // is the one reported.
  EXPECT_EQ(check(schema, R"({"match": 1})"), "answer.conditions: missing");
  EXPECT_EQ(check(schema, R"({"conditions": [{"column": "NAME", "op": "equals", "value": "x"},
                                             {"column": "CITY", "op": "like", "value": "x"}], "match": "all"})"),
            "answer.conditions[1].op: “like” isn't one of the choices");
  // value2 may be missing or null; value may not.
  EXPECT_EQ(check(schema, R"({"conditions": [{"column": "NAME", "op": "equals", "value": "x", "value2": null}],
                              "match": "any"})"),
            std::nullopt);
  // A null counts as present, so it gets "not text", while the absent key below gets "missing".
  EXPECT_EQ(check(schema, R"({"conditions": [{"column": "NAME", "op": "equals", "value": null}], "match": "any"})"),
            "answer.conditions[0].value: not text");
  EXPECT_EQ(check(schema, R"({"conditions": [{"column": "NAME", "op": "equals"}], "match": "any"})"),
            "answer.conditions[0].value: missing");
}

TEST(AISchema, RejectsTooManyElementsBeforeLookingAtThem) {
  const AISchema schema = AISchema::array(AISchema::boolean(), 4);
  EXPECT_EQ(check(schema, "[]"), std::nullopt);
  // None of these numbers is a boolean, yet the count is what gets reported, so the length is
  // checked first.
  EXPECT_EQ(check(schema, "[1, 2, 3, 4, 5]"), "answer: 5 items, at most 4");
  EXPECT_EQ(check(schema, "[true, 2]"), "answer[1]: not true/false");
}

TEST(AISchema, EqualityIsStructural) {
  EXPECT_EQ(answerSchema(), answerSchema());
  EXPECT_EQ(AISchema::integer(), AISchema::integer());
  EXPECT_NE(AISchema::integer(), AISchema::integer(AISchema::Range{0, 1}));
  EXPECT_NE(AISchema::integer(AISchema::Range{0, 1}), AISchema::integer(AISchema::Range{0, 2}));
  EXPECT_NE(AISchema::array(AISchema::string()), AISchema::array(AISchema::string(), 4));
  EXPECT_NE(AISchema::array(AISchema::string(), 4), AISchema::array(AISchema::number(), 4));
  // The order of choices is part of a schema's identity, as is the order of fields further down.
  EXPECT_NE(AISchema::choice({"a", "b"}), AISchema::choice({"b", "a"}));
  EXPECT_NE(AISchema::optional(AISchema::string()), AISchema::string());
  EXPECT_NE(AIField("a", AISchema::string()), AIField("a", AISchema::string(), "hint"));
  EXPECT_NE(AIField("a", AISchema::string(), "x"), AIField("a", AISchema::string(), "y"));
  EXPECT_NE(AISchema::object({AIField("a", AISchema::string()), AIField("b", AISchema::string())}),
            AISchema::object({AIField("b", AISchema::string()), AIField("a", AISchema::string())}));
  // Replacing the schema of an existing field must leave it equal to one built that way from the
  // start.
  AIField field("a", AISchema::string());
  field.schema = AISchema::boolean();
  EXPECT_EQ(field, AIField("a", AISchema::boolean()));
}

}  // namespace
}  // namespace vx::ai
