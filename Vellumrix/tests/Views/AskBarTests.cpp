// The ask bar and the filter line inside a real table view, over the application model with a
// scripted language model, used as a user uses them: typing, Return, the buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <nlohmann/json.hpp>

#include "AIKit/AITask.h"
#include "AIKit/FakeModel.h"
#include "Vellumrix/Views/AskBar.h"
#include "Vellumrix/Views/FilterLine.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/TableFileView.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using namespace std::chrono_literals;
using ai::AIAvailability;
using ai::AIFailure;
using ai::AIUnavailableReason;
using ai::FakeModel;
using nlohmann::json;
using testing::AppHarness;
using testing::dbfBytes;
using testing::saveGrab;
using testing::showAt;
using Op = RecordFilter::Op;

// NAME, CITY and BALANCE of `count` customers: CITY is Town0, Town1 or Town2 in turn.
std::string customers(int count) {
  std::vector<std::vector<std::string>> rows;
  // Record 4, for example, becomes Customer4, Town1, 400. With 30 records each town gets 10 of
  // them, which is where the tests' "10 / 30" comes from.
  for (int i = 0; i < count; ++i) {
    rows.push_back({"Customer" + std::to_string(i), "Town" + std::to_string(i % 3), std::to_string(i * 100)});
  }
  return dbfBytes({{"NAME", 'C', 12}, {"CITY", 'C', 10}, {"BALANCE", 'N', 8}}, rows);
}

// One condition as the scripted reply spells it: the column by name and the operator as text. A
// RecordFilter holds a column index and an Op instead, so CITY with "equals" must come back as
// column 1 with Op::equals.
json condition(std::string column, std::string op, std::string value) {
  return {{"column", std::move(column)}, {"op", std::move(op)}, {"value", std::move(value)}};
}
// A list, not a json: clang takes a braced json of one element as a copy of it, not an array.
std::string answer(std::string match, std::vector<json> conditions) {
  return json{{"match", std::move(match)}, {"conditions", json(std::move(conditions))}}.dump();
}

// Column 1 is CITY's place in customers(), counted from 0 with NAME first; the tests break if the
// fields there change order.
RecordFilter::Condition cityIs(std::string town) { return {1, Op::equals, std::move(town), std::nullopt}; }

// Expected both when an answer names no usable condition and for the failure kinds that have no
// sentence of their own.
const std::string noFilterSentence =
    "That question didn’t turn into a filter on this table’s fields. Try naming a field or a value, or use Search.";

// The answer to a question waits for answerAll(), which settles the harness. Between a press and
// that call a test can therefore look at the bar while it is still asking.
class AskBarTest : public ::testing::Test {
 protected:
  AskBarTest() { useModel(std::make_shared<FakeModel>(answer("all", {condition("CITY", "equals", "Town1")}))); }
  void TearDown() override {
    // The view goes first, then the widgets that were marked for later deletion, and only then are
    // running tasks waited for, up to ten seconds.
    view.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ai::AITask::waitUntilNoneLeft(10s)) << "threads left running";
  }

  // The test keeps its own handle on the model to read the requests it received. Availability is
  // set twice, in the source that is asked at a press and in the status the application model
  // holds. A new FakeModel also starts a new list of requests, so counts begin again at zero.
  void useModel(std::shared_ptr<FakeModel> model) {
    fake = model;
    app.ai->fakeModel = std::move(model);
    app.ai->current = AIAvailability::available();
    app.model->setAIStatus(AIAvailability::available());
  }
  // May be called again within one test: file, doc and view then move on to the new table, so a
  // test that still needs the earlier document must keep its own pointer. The reference returned
  // is good only as long as the view keeps this bar.
  AskBar& show(const std::string& name = "CUSTOMERS.DBF") {
    file = app.openTable(name, customers(30));
    doc = file->tableDocument();
    view = std::make_unique<TableFileView>(file, doc, *app.model);
    showAt(*view, 780, 620);
    return *bar();
  }
  // Null when the slot is empty or holds another widget, such as the filter line on its own, so
  // tests that remove the bar must not go through the helpers below.
  AskBar* bar() const { return qobject_cast<AskBar*>(view->askSlotWidget()); }
  void type(const QString& text) { QTest::keyClicks(bar()->field(), text); }
  void pressShowMatches() { QTest::mouseClick(bar()->showMatchesButton(), Qt::LeftButton); }
  void pressReturn() { QTest::keyClick(bar()->field(), Qt::Key_Return); }
  // Runs the question and the refresh it starts, then lays the view out again.
  void answerAll() {
    app.settle();
    // Deferred deletions are sent by hand because processEvents alone does not deliver them
    // outside a running event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Each level of nested layouts answers the one below on its own turn of the loop.
    for (int turn = 0; turn < 8; ++turn) QApplication::processEvents();
  }
  // Visibility is asked relative to the bar, so a label that was hidden but still holds an old
  // text counts as no problem.
  QString problem() const { return bar()->problemLabel()->isVisibleTo(bar()) ? bar()->problemLabel()->text() : ""; }

  // Declared first and so destroyed last: the view, the document and the file are gone before the
  // harness they came from.
  AppHarness app;
  std::shared_ptr<FakeModel> fake;
  std::shared_ptr<OpenedFile> file;
  std::shared_ptr<TableDocument> doc;
  std::unique_ptr<TableFileView> view;
};

// MARK: Outcomes

TEST_F(AskBarTest, AnAnsweredFilterIsSetAndShownAndTheSameAnswerChangesNothing) {
  AskBar& askBar = show();
  EXPECT_EQ(askBar.field()->placeholderText(),
            "Ask in plain English, like “active customers with a balance over 1,000”");
  EXPECT_EQ(askBar.field()->accessibleName(), "Ask in plain English");
  EXPECT_FALSE(askBar.showMatchesButton()->isEnabled()) << "nothing typed yet";
  saveGrab(*view, "ask-bar-idle");
  type("customers in Town1");
  EXPECT_EQ(doc->question(), "customers in Town1") << "each edit writes the question";
  ASSERT_TRUE(askBar.showMatchesButton()->isEnabled());

  // Read before the press, because the filter the answer brings must raise it by exactly one.
  const std::int64_t version = doc->grid()->version();
  pressShowMatches();
  EXPECT_TRUE(askBar.busyIndicator()->isVisible());
  EXPECT_FALSE(askBar.showMatchesButton()->isEnabled()) << "one question at a time";
  EXPECT_TRUE(askBar.field()->isEnabled()) << "the field stays editable";
  saveGrab(*view, "ask-bar-asking");

  answerAll();
  EXPECT_EQ(doc->grid()->filter(), (RecordFilter{{cityIs("Town1")}, true}));
  EXPECT_EQ(doc->grid()->version(), version + 1);
  EXPECT_FALSE(askBar.busyIndicator()->isVisible());
  EXPECT_TRUE(askBar.showMatchesButton()->isEnabled());
  EXPECT_EQ(problem(), "");
  EXPECT_EQ(askBar.field()->text(), "customers in Town1") << "the question stays";
  FilterLine* line = askBar.filterLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->head()->text(), "Showing records where");
  ASSERT_EQ(line->capsules().size(), 1u);
  EXPECT_EQ(line->capsules()[0]->summary(), "CITY is “Town1”");
  EXPECT_EQ(view->card(0)->value(), "10 / 30");

  // The model is asked a second time, hence two requests, but its answer equals the filter in
  // force, so neither the version nor the line widget may change.
  pressReturn();
  answerAll();
  EXPECT_EQ(fake->requests().size(), 2u);
  EXPECT_EQ(doc->grid()->version(), version + 1) << "an equal filter does not refresh";
  EXPECT_EQ(askBar.filterLine(), line) << "nor makes a new line";
}

TEST_F(AskBarTest, AnAnswerWithoutAUsableConditionKeepsTheFilterAndSaysSo) {
  AskBar& askBar = show();
  const RecordFilter inForce{{cityIs("Town2")}, true};
  // Set directly on the grid, so that a filter is in force for the useless answer to leave alone.
  doc->grid()->setFilter(inForce);
  answerAll();
  // A column the table does not have.
  useModel(std::make_shared<FakeModel>(answer("all", {condition("COUNTRY", "equals", "France")})));
  type("customers in France");
  pressReturn();
  answerAll();
  EXPECT_EQ(problem(), QString::fromStdString(noFilterSentence));
  EXPECT_EQ(doc->grid()->filter(), inForce);
  ASSERT_NE(askBar.filterLine(), nullptr);
  EXPECT_EQ(askBar.filterLine()->capsules()[0]->summary(), "CITY is “Town2”");
  saveGrab(*view, "ask-bar-message");
}

TEST_F(AskBarTest, AFailureGivesItsKindsSentenceNeverItsOwnMessage) {
  const std::pair<AIFailure::Kind, std::string> cases[] = {
      {AIFailure::Kind::refusal,
       "Apple Intelligence wouldn’t answer that question. Try different words, or use Search."},
      {AIFailure::Kind::guardrail,
       "Apple Intelligence wouldn’t answer that question. Try different words, or use Search."},
      {AIFailure::Kind::context, "This table has too many fields to ask about at once. Use Search instead."},
      {AIFailure::Kind::rateLimited, "Apple Intelligence is busy. Try again in a moment."},
      {AIFailure::Kind::language, "Apple Intelligence doesn’t support this language yet."},
      {AIFailure::Kind::timeout, "Apple Intelligence took too long. Try again."},
      // Worded from the availability read as it arrives, here still available.
      {AIFailure::Kind::unavailable, "Apple Intelligence isn’t available right now."},
      {AIFailure::Kind::decoding, noFilterSentence},
      {AIFailure::Kind::cancelled, noFilterSentence},
      {AIFailure::Kind::error, noFilterSentence},
  };
  // One view serves all the cases, so each round also shows that the message of the round before
  // is replaced.
  show();
  type("customers in Town1");
  for (const auto& [kind, sentence] : cases) {
    // The failure carries a detail with markup in it; comparing the whole label text proves that
    // none of the detail reaches the user.
    useModel(std::make_shared<FakeModel>(AIFailure{kind, "internal detail <b>42</b>"}));
    pressShowMatches();
    answerAll();
    EXPECT_EQ(problem(), QString::fromStdString(sentence)) << ai::rawValue(kind);
    EXPECT_EQ(bar()->problemLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(doc->grid()->filter());
  }
}

// MARK: When nothing is asked

TEST_F(AskBarTest, AQuestionOfBlanksDisablesTheButtonAndReturnDoesNothing) {
  AskBar& askBar = show();
  type("   ");
  // Pasted rather than typed, because a Tab key press would move the focus instead of entering a
  // character. U+3000 is the wide blank of East Asian text and must count as blank too.
  QApplication::clipboard()->setText(QStringLiteral("\t \u3000"));
  QTest::keyClick(askBar.field(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->question(), "   \t \u3000");
  EXPECT_FALSE(askBar.showMatchesButton()->isEnabled());
  pressReturn();
  answerAll();
  EXPECT_TRUE(fake->requests().empty());
  EXPECT_EQ(problem(), "");
  EXPECT_FALSE(askBar.busyIndicator()->isVisible());
}

TEST_F(AskBarTest, ReturnWhileAQuestionIsAnsweredStartsNoSecondOne) {
  AskBar& askBar = show();
  // The first question fails so that a message exists before the second one; without it, a change
  // made by the ignored presses could go unseen.
  useModel(std::make_shared<FakeModel>(AIFailure{AIFailure::Kind::timeout, ""}));
  type("customers in Town1");
  pressReturn();
  answerAll();
  const QString shown = problem();
  ASSERT_FALSE(shown.isEmpty());

  useModel(std::make_shared<FakeModel>(answer("all", {condition("CITY", "equals", "Town1")})));
  pressReturn();
  // The answer is held back: the background job has not run.
  ASSERT_EQ(app.executor->pendingBackground(), 1u);
  ASSERT_TRUE(askBar.state().asking);
  // The whole state is copied while the question is pending, then compared after Return and a
  // click, so any side effect of either shows.
  const AskAction::State pending = askBar.state();
  pressReturn();
  QTest::mouseClick(askBar.showMatchesButton(), Qt::LeftButton);
  EXPECT_EQ(app.executor->pendingBackground(), 1u) << "no second question";
  EXPECT_EQ(askBar.state(), pending) << "no message change";
  answerAll();
  EXPECT_EQ(fake->requests().size(), 1u);
  EXPECT_EQ(doc->grid()->filter(), (RecordFilter{{cityIs("Town1")}, true}));
}

TEST_F(AskBarTest, AModelNoLongerReadyAtThePressIsStoredAndTheBarGoes) {
  show("FIRST.DBF");
  auto first = doc;
  // Both documents get a filter, since losing the model must clear the filter of the table that is
  // not shown as well.
  first->grid()->setFilter(RecordFilter{{cityIs("Town0")}, true});
  show("SECOND.DBF");
  doc->grid()->setFilter(RecordFilter{{cityIs("Town2")}, true});
  answerAll();
  // A QPointer turns null when its widget is destroyed, so the bar can be asked about after it is
  // gone.
  QPointer<AskBar> askBar = bar();
  type("customers in Town1");

  // Only the source changes here; the application model still holds the old status until the press
  // reads the new one and stores it.
  app.ai->current = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
  pressShowMatches();
  EXPECT_EQ(app.model->aiStatus(), AIAvailability::unavailable(AIUnavailableReason::modelNotReady));
  // Both filters are gone as soon as the press returns, while the bar itself leaves only once the
  // events have run.
  EXPECT_FALSE(first->grid()->filter());
  EXPECT_FALSE(doc->grid()->filter());
  answerAll();
  EXPECT_TRUE(askBar.isNull()) << "the table view removed the bar";
  EXPECT_EQ(view->currentAskSlot(), TableFileView::AskSlot::none);
  EXPECT_TRUE(fake->requests().empty()) << "nothing sent";
}

TEST_F(AskBarTest, ABarGoneBeforeTheAnswerIsSafe) {
  show();
  type("customers in Town1");
  pressReturn();
  // The view is destroyed between the press and the answer. The filter must still arrive, because
  // the answer belongs to the document and not to the bar.
  view.reset();
  answerAll();
  EXPECT_EQ(doc->grid()->filter(), (RecordFilter{{cityIs("Town1")}, true}));
}

TEST_F(AskBarTest, ABarMadeAgainStartsAfresh) {
  show();
  useModel(std::make_shared<FakeModel>(AIFailure{AIFailure::Kind::rateLimited, ""}));
  type("customers in Town1");
  pressReturn();
  answerAll();
  ASSERT_FALSE(problem().isEmpty());
  AppSettings settings = app.model->settings();
  // Switched off and on again to have the bar made anew. Its message and state must not survive,
  // while the question does, since the document holds it.
  settings.askAI = false;
  app.model->setSettings(settings);
  settings.askAI = true;
  app.model->setSettings(settings);
  answerAll();
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(bar()->state(), AskAction::State{});
  EXPECT_EQ(problem(), "");
  EXPECT_EQ(bar()->field()->text(), "customers in Town1") << "the question belongs to the document";
}

TEST_F(AskBarTest, TheFieldTakesOnlyADifferentTextFromTheDocumentAndNoDrops) {
  AskBar& askBar = show();
  type("customers");
  // Setting a line edit's text moves its cursor to the end, here 9, so a cursor still at 3 proves
  // that an equal question was not written back into the field.
  askBar.field()->setCursorPosition(3);
  doc->setQuestion("customers");
  EXPECT_EQ(askBar.field()->cursorPosition(), 3);
  doc->setQuestion("balance over 1000");
  EXPECT_EQ(askBar.field()->text(), "balance over 1000");
  EXPECT_FALSE(askBar.field()->acceptDrops());
}

// MARK: Filter line

TEST_F(AskBarTest, RemovingCapsulesNarrowsTheFilterUntilTheLineGoes) {
  AskBar& askBar = show();
  // BALANCE is the third field, so its condition must come back with column index 2.
  useModel(std::make_shared<FakeModel>(
      answer("any", {condition("CITY", "equals", "Town1"), condition("BALANCE", "atLeast", "2500")})));
  type("customers in Town1 or with a balance of at least 2500");
  pressReturn();
  answerAll();
  FilterLine* line = askBar.filterLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->head()->text(), "Showing records where any of");
  ASSERT_EQ(line->capsules().size(), 2u);
  EXPECT_EQ(line->capsules()[1]->summary(), "BALANCE ≥ 2500");
  EXPECT_EQ(line->capsules()[1]->removeButton()->accessibleName(), "Remove BALANCE ≥ 2500");
  EXPECT_EQ(line->capsules()[1]->removeButton()->toolTip(), "Remove this condition");
  // Capsules cut their summaries in a narrow detail; with the inspector closed they fit.
  EXPECT_LT(line->capsules()[1]->width(), line->capsules()[1]->sizeHint().width());
  app.model->setShowInspector(false);
  answerAll();
  EXPECT_EQ(line->capsules()[1]->width(), line->capsules()[1]->sizeHint().width());
  saveGrab(*view, "ask-bar-capsules");

  QTest::mouseClick(line->capsules()[0]->removeButton(), Qt::LeftButton);
  answerAll();
  // Read as an optional, since removing a capsule may also leave no filter at all, as the second
  // removal below does.
  const auto rest = doc->grid()->filter();
  ASSERT_TRUE(rest);
  EXPECT_FALSE(rest->matchAll) << "the remaining filter keeps its mode";
  EXPECT_EQ(rest->conditions, (std::vector<RecordFilter::Condition>{{2, Op::atLeast, "2500", std::nullopt}}));
  // Fetched again, because a changed filter need not keep the line widget it had.
  line = askBar.filterLine();
  ASSERT_NE(line, nullptr);
  // One condition is left, so the head drops "any of" although the filter still has matchAll
  // false.
  EXPECT_EQ(line->head()->text(), "Showing records where");
  ASSERT_EQ(line->capsules().size(), 1u);

  QTest::mouseClick(line->capsules()[0]->removeButton(), Qt::LeftButton);
  answerAll();
  EXPECT_FALSE(doc->grid()->filter());
  EXPECT_EQ(askBar.filterLine(), nullptr);
}

TEST_F(AskBarTest, TheLineOnItsOwnClearsTheFilterAndGoes) {
  show();
  AppSettings settings = app.model->settings();
  // Without the ask bar the slot holds a filter line of its own, and only while a filter is in
  // force; clearing it below leaves the slot empty.
  settings.askAI = false;
  app.model->setSettings(settings);
  doc->grid()->setFilter(RecordFilter{{cityIs("Town1"), {0, Op::contains, "<b>x</b>", std::nullopt}}, true});
  answerAll();
  auto* line = qobject_cast<FilterLine*>(view->askSlotWidget());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->head()->text(), "Showing records where") << "every condition must hold";
  EXPECT_EQ(line->capsules()[1]->summary(), "NAME contains “<b>x</b>”") << "shown as it is";
  saveGrab(*view, "filter-line");
  QTest::mouseClick(line->clearButton(), Qt::LeftButton);
  answerAll();
  EXPECT_FALSE(doc->grid()->filter());
  EXPECT_EQ(view->askSlotWidget(), nullptr);
  EXPECT_EQ(view->currentAskSlot(), TableFileView::AskSlot::none);
}

// The rules behind the line, tried without widgets. "any of" needs both matchAll false and more
// than one condition. Removing the last condition gives no filter rather than an empty one.
TEST(FilterLineRules, SentenceHeadAndRemoval) {
  const RecordFilter::Condition a{0, Op::equals, "a", std::nullopt}, b{1, Op::isEmpty, "", std::nullopt};
  EXPECT_EQ(FilterLine::sentenceHead({{a, b}, false}), "Showing records where any of");
  EXPECT_EQ(FilterLine::sentenceHead({{a, b}, true}), "Showing records where");
  EXPECT_EQ(FilterLine::sentenceHead({{a}, false}), "Showing records where");
  EXPECT_EQ(FilterLine::without({{a, b}, false}, 0), (RecordFilter{{b}, false}));
  EXPECT_EQ(FilterLine::without({{a, b}, true}, 1), (RecordFilter{{a}, true}));
  EXPECT_EQ(FilterLine::without({{a}, true}, 0), std::nullopt);
}

}  // namespace
}  // namespace vx::views
