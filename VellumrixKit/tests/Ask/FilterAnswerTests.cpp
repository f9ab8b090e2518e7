/*
 * Pins down the shape of a model's filter answer at two gates: decoding JSON into FilterAnswer,
 * and the schema such JSON is validated against. Decoding checks keys and types, while the schema
 * also limits columns, operators, match words and the number of conditions. Small helpers build
 * JSON conditions for the tests to vary, and the last test takes the schema apart field by field.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VellumrixKit/Ask/FilterAnswer.h"

namespace vx {
namespace {

using nlohmann::json;

// CITY stands twice, as in a table with two columns of one name, and the schema has to build from
// such a list.
const std::vector<std::string> offered = {"CITY", "AMOUNT", "CITY"};

// Leaves value2 out altogether, which decodes the same as null.
json item(std::string column, std::string op, std::string value) {
  return {{"column", std::move(column)}, {"op", std::move(op)}, {"value", std::move(value)}};
}

// value2 is raw JSON so that null and wrong types can be set too.
json withValue2(json answered, json value2) {
  answered["value2"] = std::move(value2);
  return answered;
}

TEST(FilterAnswer, DecodesItemsInOrderWithValue2MissingNullOrPresent) {
  json answer = {
      {"match", "any"},
      {"conditions", json::array({item("CITY", "equals", "Berlin"),
                                  json{{"column", "AMOUNT"}, {"op", "between"}, {"value", "1"}, {"value2", "9"}},
                                  json{{"column", "CITY"}, {"op", "isEmpty"}, {"value", ""}, {"value2", nullptr}}})}};
  auto decoded = answer.get<FilterAnswer>();
  EXPECT_EQ(decoded.match, "any");
  ASSERT_EQ(decoded.conditions.size(), 3u);
  EXPECT_EQ(decoded.conditions[0], (FilterAnswer::Item{"CITY", "equals", "Berlin", std::nullopt}));
  EXPECT_EQ(decoded.conditions[1], (FilterAnswer::Item{"AMOUNT", "between", "1", "9"}));
  EXPECT_EQ(decoded.conditions[2], (FilterAnswer::Item{"CITY", "isEmpty", "", std::nullopt}));
}

TEST(FilterAnswer, DecodingFailsOnAMissingKeyOrAWrongType) {
  // In order: no match, no conditions, a number as match, an item without value, a number as
  // value2, a number as column. Only value2 may be missing.
  const std::vector<json> broken = {
      json{{"conditions", json::array()}},
      json{{"match", "all"}},
      json{{"match", 1}, {"conditions", json::array()}},
      json{{"match", "all"}, {"conditions", json::array({json{{"column", "CITY"}, {"op", "equals"}}})}},
      json{{"match", "all"}, {"conditions", json::array({withValue2(item("CITY", "equals", "x"), 5)})}},
      json{{"match", "all"}, {"conditions", json::array({json{{"column", 3}, {"op", "equals"}, {"value", "x"}}})}},
  };
  for (const json& answer : broken) EXPECT_ANY_THROW(answer.get<FilterAnswer>()) << answer.dump();
}

TEST(FilterAnswer, SchemaAcceptsOnlyOfferedColumnsKnownOperatorsAndFourConditions) {
  const auto schema = FilterAnswer::schema(offered);
  auto withConditions = [](json conditions, std::string match = "all") {
    return json{{"match", std::move(match)}, {"conditions", std::move(conditions)}};
  };
  json four = json::array();
  for (int i = 0; i < 4; ++i) four.push_back(item("AMOUNT", "isNotEmpty", ""));
  json five = four;
  five.push_back(item("CITY", "equals", "x"));

  // validate() gives nullopt for an accepted answer. Four conditions are the maximum, and none at
  // all is allowed.
  EXPECT_EQ(schema.validate(withConditions(four), "answer"), std::nullopt);
  EXPECT_EQ(schema.validate(withConditions(json::array(), "any"), "answer"), std::nullopt);
  // The schema lets between pass without an upper end; FilterAsker::filter() drops such a
  // condition later.
  EXPECT_EQ(schema.validate(withConditions(json::array({withValue2(item("CITY", "between", "1"), nullptr)})), "answer"),
            std::nullopt);

  // One fault each: a fifth condition, an unknown match word, a column not offered, a column and
  // then an operator in the wrong case, an unknown operator.
  const std::vector<json> rejected = {
      withConditions(five),
      withConditions(json::array(), "some"),
      withConditions(json::array({item("PHOTO", "equals", "x")})),
      withConditions(json::array({item("city", "equals", "x")})),
      withConditions(json::array({item("CITY", "Equals", "x")})),
      withConditions(json::array({item("CITY", "like", "x")})),
  };
  for (const json& answer : rejected) EXPECT_NE(schema.validate(answer, "answer"), std::nullopt) << answer.dump();
}

TEST(FilterAnswer, SchemaOffersTheElevenOperatorsInDeclarationOrder) {
  const auto schema = FilterAnswer::schema(offered);
  // std::get throws when a schema node is of another sort, so a changed shape fails the test here.
  const auto& top = std::get<ai::AISchema::Object>(schema.value());
  // ASSERT stops the test before a missing field is indexed.
  ASSERT_EQ(top.fields.size(), 2u);
  EXPECT_EQ(top.fields[0].name, "conditions");
  EXPECT_EQ(top.fields[1].name, "match");
  EXPECT_EQ(top.fields[1].description, "all: every condition must hold; any: at least one");
  EXPECT_EQ(top.fields[1].schema, ai::AISchema::choice({"all", "any"}));
  const auto& array = std::get<ai::AISchema::Array>(top.fields[0].schema.value());
  EXPECT_EQ(array.maximum, 4);
  const auto& element = std::get<ai::AISchema::Object>(array.element->value());
  ASSERT_EQ(element.fields.size(), 4u);
  EXPECT_EQ(element.fields[0].schema, ai::AISchema::choice(offered));
  EXPECT_EQ(element.fields[1].schema,
            ai::AISchema::choice({"equals", "notEquals", "contains", "startsWith", "greaterThan", "lessThan", "atLeast",
                                  "atMost", "between", "isEmpty", "isNotEmpty"}));
  EXPECT_EQ(element.fields[2].description, "empty for isEmpty and isNotEmpty");
  EXPECT_EQ(element.fields[3].description, "only for between: the upper end");
  EXPECT_TRUE(element.fields[3].schema.isOptional());
}

}  // namespace
}  // namespace vx
