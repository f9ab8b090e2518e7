// The ask bar's question without its widgets: where the answer lands when the user has moved on,
// a bar gone before its answer, the quit, the sentences when no question starts, and when
// asking can be offered at all.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AIKit/AITask.h"
#include "AIKit/FakeModel.h"
#include "Vellumrix/Model/AskAction.h"
#include "Vellumrix/Model/AskingOffer.h"
#include "Vellumrix/Model/UserTexts.h"
#include "support/ModelTestSupport.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using ai::AIAvailability;
using ai::AIUnavailableReason;
using testing::ModelHarness;
using testing::peopleTable;
using testing::TempFolder;
using testing::writeFile;

// CITY equals the given city: grounded in any question that names it.
std::string cityAnswer(const std::string& city) {
  // Dumped as text because the fake model hands back a raw JSON string, which the code under test
  // has to parse like any other answer.
  return nlohmann::json{{"match", "all"}, {"conditions", {{{"column", "CITY"}, {"op", "equals"}, {"value", city}}}}}
      .dump();
}

// The filter that cityAnswer for the same city has to become. Here the column is an index, so the
// CITY of the JSON is column 1, and the closing true goes with "match": "all".
RecordFilter cityFilter(const std::string& city) {
  return RecordFilter{{RecordFilter::Condition{1, RecordFilter::Op::equals, city, std::nullopt}}, true};
}

// The harness queues background work instead of running it, so a test decides what happens between
// ask() and the answer; settle() then carries the question through to its end.
class AskActionTest : public ::testing::Test {
 protected:
  AskActionTest() { h.ai->fakeModel = std::make_shared<ai::FakeModel>(cityAnswer("CITY1")); }
  // This runs before the members are destroyed, so a question thread that is still alive is
  // reported while the harness it may use still exists.
  void TearDown() override { EXPECT_TRUE(ai::AITask::waitUntilNoneLeft(10s)) << "threads left running"; }

  std::shared_ptr<OpenedFile> open(const std::string& name) {
    writeFile(folder / name, peopleTable(30));
    return h.openOne(folder / name);
  }
  // The action is given no question of its own: it reads the one set on the document. Its callback
  // captures the fixture, so the action must not outlive the test.
  std::unique_ptr<AskAction> actionFor(const std::shared_ptr<TableDocument>& doc, std::string question) {
    doc->setQuestion(std::move(question));
    return std::make_unique<AskAction>(*h.model, doc, [this] { ++changes; });
  }
  // The cast is unchecked, so this holds only while the harness's model is a FakeModel. The
  // requests of every question in the test add up, the latest being last.
  std::vector<ai::AIRequest> requests() const {
    return std::static_pointer_cast<ai::FakeModel>(h.ai->fakeModel)->requests();
  }

  // Members are destroyed in reverse order, so the harness goes before the folder that holds its
  // open files.
  TempFolder folder;
  ModelHarness h;
  int changes = 0;
};

TEST_F(AskActionTest, TheAnswerLandsOnTheAskedTableWhateverTheUserDidMeanwhile) {
  enum class Meanwhile { switchFile, closeFile, reloadFile };
  // Each round opens both files again, since the end of the loop closes them, while the harness
  // and its recorded requests carry over.
  for (Meanwhile meanwhile : {Meanwhile::switchFile, Meanwhile::closeFile, Meanwhile::reloadFile}) {
    auto asked = open("ASKED.DBF");
    auto other = open("OTHER.DBF");
    // Keeps the asked document reachable after a close, and after a reload, which gives the file
    // another document.
    std::shared_ptr<TableDocument> doc = asked->tableDocument();
    auto action = actionFor(doc, "  people in CITY1\t");
    h.model->setSelectionID(asked->id());
    action->ask();
    ASSERT_TRUE(action->state().asking);
    // The question is queued but has not run, so whatever the switch below does falls between the
    // question and its answer.
    ASSERT_EQ(h.executor->pendingBackground(), 1u);

    switch (meanwhile) {
      case Meanwhile::switchFile: h.model->setSelectionID(other->id()); break;
      case Meanwhile::closeFile: h.model->close(asked); break;
      case Meanwhile::reloadFile: h.model->reload(asked); break;
    }
    h.executor->settle();

    EXPECT_EQ(doc->grid()->filter(), cityFilter("CITY1")) << static_cast<int>(meanwhile);
    // Ten of the 30 records are in CITY1, so the count shows that the filter reached the rows and
    // was not merely stored.
    EXPECT_EQ(doc->grid()->rows().size(), 10u) << "the asked grid refreshed";
    EXPECT_EQ(action->state(), AskAction::State{}) << "answered: nothing pending, no sentence";
    EXPECT_FALSE(other->tableDocument()->grid()->filter());
    if (meanwhile == Meanwhile::reloadFile) {
      // Without a new document the next line would look at the filtered one, so the test stops
      // here if the reload did not replace it.
      ASSERT_NE(asked->tableDocument(), doc);
      EXPECT_FALSE(asked->tableDocument()->grid()->filter()) << "a reload starts with no filter";
    }
    ASSERT_FALSE(requests().empty());
    EXPECT_NE(requests().back().prompt.find("Question: people in CITY1"), std::string::npos) << "the trimmed question";
    // Walks a copy of the list, because closing a file may change the model's own list under the
    // loop.
    for (const auto& file : std::vector(h.model->files())) h.model->close(file);
  }
}

TEST_F(AskActionTest, AnAnswerAfterTheBarIsGoneOnlySetsTheFilter) {
  auto file = open("ASKED.DBF");
  std::shared_ptr<TableDocument> doc = file->tableDocument();
  auto action = actionFor(doc, "people in CITY1");
  action->ask();
  // Counted after ask(), which may itself report a change, so that only calls made once the action
  // is gone would make a difference.
  const int changesWhileThere = changes;
  // The action goes while its question is still queued. The answer can still land because the
  // filter belongs to the document, which `doc` keeps alive.
  action.reset();
  h.executor->settle();
  EXPECT_EQ(doc->grid()->filter(), cityFilter("CITY1"));
  EXPECT_EQ(changes, changesWhileThere) << "nothing reached the bar";
}

TEST_F(AskActionTest, AQuestionStoppedAtQuitShowsNothing) {
  h.ai->fakeModel = std::make_shared<ai::FakeModel>(cityAnswer("CITY1"), ai::FakeModel::Duration(30.0));
  auto file = open("ASKED.DBF");
  auto action = actionFor(file->tableDocument(), "people in CITY1");
  action->ask();
  // The stop comes while the question is still queued. A stopped question counts as no failure, so
  // it leaves neither a filter nor a sentence.
  h.model->stopQuestions();
  // The model would take 30 s: the stop ends the wait at once.
  h.executor->settle();
  EXPECT_FALSE(file->tableDocument()->grid()->filter());
  EXPECT_FALSE(action->state().problem);
}

TEST_F(AskActionTest, WithoutAQuestionStartedTheSentenceSaysWhy) {
  const auto available = AIAvailability::available();
  const auto off = AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff);
  const auto notReady = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
  // When both the setting and the model are off, the sentence is about Apple Intelligence and not
  // about the setting. A blank question gives no sentence even where asking is possible; U+3000,
  // the ideographic space, counts as blank.
  struct Case {
    const char* name;
    bool askAI;
    AIAvailability now;  // what the provider reads at the press
    const char* question;
    std::optional<std::string> problem;
  } cases[] = {
      {"asking off, model available", false, available, "people in CITY1",
       "Asking in plain English is turned off in Settings."},
      {"asking off, model off", false, off, "people in CITY1",
       "Turn on Apple Intelligence in System Settings › Apple Intelligence & Siri to ask tables in plain English."},
      {"model turned not ready", true, notReady, "people in CITY1",
       "Apple Intelligence is still getting ready. Try again when it’s done."},
      {"blank question", true, available, " \t\u3000", std::nullopt},
  };
  for (const Case& c : cases) {
    // A harness for each case, so that no status, setting or sentence is left over from the case
    // before.
    ModelHarness fresh;
    // Changed once the model exists, as an availability that has moved on since the program
    // started.
    fresh.ai->current = c.now;
    AppSettings settings = fresh.model->settings();
    settings.askAI = c.askAI;
    fresh.model->setSettings(settings);
    writeFile(folder / "T.DBF", peopleTable(5));
    auto doc = fresh.openOne(folder / "T.DBF")->tableDocument();
    doc->setQuestion(c.question);
    AskAction action(*fresh.model, doc, [] {});
    action.ask();
    EXPECT_EQ(fresh.model->aiStatus(), c.now) << c.name << ": the press stores what it read";
    EXPECT_EQ(action.state().problem, c.problem) << c.name;
    EXPECT_FALSE(action.state().asking) << c.name;
    EXPECT_EQ(fresh.executor->pendingBackground(), 0u) << c.name << ": nothing sent";
  }
}

TEST_F(AskActionTest, ABlankQuestionCannotBeAskedButALineBreakIsAQuestion) {
  auto doc = open("T.DBF")->tableDocument();
  AskAction action(*h.model, doc, [] {});
  // Only the first element spells out std::pair: the list's type is deduced from it and the others
  // convert. U+00A0 and U+2003 are blank although they are not ASCII spaces, while a lone line
  // break can be asked.
  for (auto [question, canAsk] :
       {std::pair{"", false}, {"  \t ", false}, {"\u00A0\u2003", false}, {"\n", true}, {" a ", true}}) {
    doc->setQuestion(question);
    EXPECT_EQ(action.canAsk(), canAsk) << question;
  }
  // The loop leaves " a " as the question, so this press does start one.
  action.ask();
  EXPECT_FALSE(action.canAsk()) << "not while a question is answered";
  h.executor->settle();
}

TEST(AskingOffer, AvailableOrUnavailableForAReasonTheUserCanChange) {
  EXPECT_TRUE(askingCanBeOffered(AIAvailability::available()));
  // A reason missing from this map makes at() throw, so one added to allUnavailableReasons fails
  // the test until it is decided here.
  const std::map<AIUnavailableReason, bool> offered{{AIUnavailableReason::olderMacOS, false},
                                                    {AIUnavailableReason::deviceNotEligible, false},
                                                    {AIUnavailableReason::appleIntelligenceOff, true},
                                                    {AIUnavailableReason::modelNotReady, true},
                                                    {AIUnavailableReason::turnedOff, true},
                                                    {AIUnavailableReason::unknown, false}};
  for (auto reason : ai::allUnavailableReasons) {
    EXPECT_EQ(askingCanBeOffered(AIAvailability::unavailable(reason)), offered.at(reason)) << ai::rawValue(reason);
  }
}

}  // namespace
}  // namespace vx
