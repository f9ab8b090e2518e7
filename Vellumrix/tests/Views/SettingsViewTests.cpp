// The settings window's General tab over the application model: which sections show for each
// availability, toggles saved at once, the availability read again on appearance, and the
// welcome button.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "Vellumrix/Views/SettingsView.h"
#include "Vellumrix/Views/WindowOpening.h"
#include "support/ViewTesting.h"

namespace vx::views {
namespace {

using ai::AIAvailability;
using ai::AIUnavailableReason;
using testing::AppHarness;
using testing::dbfBytes;
using testing::saveGrab;

// Drives the settings window over a test harness and checks both directions between form and
// model: clicks must reach the stored settings, and model changes must reach the widgets. A test
// calls show() before it uses form(), which reads through the window held in view. An availability
// enters either through the harness's provider, read when the window appears, or straight through
// setAIStatus() on the model. Members are destroyed in reverse order, so the window goes first,
// then the subscription, the list it fills, and last the harness with the model.
class SettingsTest : public ::testing::Test {
 protected:
  // The provider reads `status`, and so does the model when the window appears.
  SettingsView& show(AIAvailability status) {
    app.ai->current = status;
    // A second call replaces the window while the model lives on, so the new window starts from
    // whatever status the previous one left there.
    view = std::make_unique<SettingsView>(*app.model);
    view->show();
    QApplication::processEvents();
    return *view;
  }
  GeneralSettings& form() { return *view->general(); }
  // The click lands 6 pixels from the left edge, on the indicator, because the centre of a box
  // stretched wider than its text can miss the area that toggles it.
  void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
  // Counts from the building of the fixture, so a notification caused by show() itself is
  // included.
  int notificationsOf(AppModel::Property property) {
    return static_cast<int>(std::count(heard.begin(), heard.end(), property));
  }

  AppHarness app;
  std::vector<AppModel::Property> heard;
  Subscription listening = app.model->observeChanges([this](AppModel::Property p) { heard.push_back(p); });
  std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsTest, OneGeneralTabOfFixedWidth) {
  SettingsView& settings = show(AIAvailability::available());
  ASSERT_EQ(settings.count(), 1);
  EXPECT_EQ(settings.tabText(0), "General");
  EXPECT_EQ(settings.width(), 520);
  // Equal minimum and maximum widths are what keep the user from resizing the window sideways.
  EXPECT_EQ(settings.minimumWidth(), 520);
  EXPECT_EQ(settings.maximumWidth(), 520);
  EXPECT_GE(settings.height(), 360);
  const std::vector<QString> titles{form().deletedSection()->title(), form().askingSection()->title(),
                                    form().filesSection()->title(), form().gettingStartedSection()->title()};
  EXPECT_EQ(titles, (std::vector<QString>{"dBase tables", "Ask in plain English", "Your files", "Getting started"}));
  EXPECT_EQ(form().welcomeButton()->text(), "Show the Welcome Screen Again");
}

TEST_F(SettingsTest, TabStopsOnlyWhereSomethingCanBeDone) {
  SettingsView& settings = show(AIAvailability::available());
  // Focus starts on the tab bar, so the first Tab key leaves it for the first control of the form.
  settings.tabBar()->setFocus(Qt::TabFocusReason);
  QStringList stops;
  // Three controls and the tab bar make four stops; the fifth key press shows that the order wraps
  // round to the first control.
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    stops << QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name);
  }
  // The tab bar's stop reads the tab it shows.
  EXPECT_EQ(stops.join(" | "), "Show records marked deleted | Ask tables questions (Apple Intelligence) | "
                               "Show the Welcome Screen Again | General | Show records marked deleted");
}

TEST_F(SettingsTest, TheAskingSectionFollowsTheAvailability) {
  struct Case {
    std::optional<AIUnavailableReason> reason;  // none: available
    bool section;
    bool enabled;
    QString orange;
    const char* grab;
  } cases[] = {
      {std::nullopt, true, true, "", "settings-available"},
      {AIUnavailableReason::appleIntelligenceOff, true, false,
       "Turn on Apple Intelligence in System Settings › Apple Intelligence & Siri to ask tables in plain English.",
       "settings-appleIntelligenceOff"},
      {AIUnavailableReason::modelNotReady, true, false,
       "Apple Intelligence is still getting ready. Try again when it’s done.", nullptr},
      {AIUnavailableReason::turnedOff, true, false, "Asking in plain English is turned off in Settings.", nullptr},
      {AIUnavailableReason::olderMacOS, false, false, "", "settings-olderMacOS"},
      {AIUnavailableReason::deviceNotEligible, false, false, "", nullptr},
      {AIUnavailableReason::unknown, false, false, "", nullptr},
  };
  // Each case's status differs from the one before it, and the first differs from the model's
  // starting value, so a window that failed to read the provider again would show up as a stale
  // status.
  for (const Case& c : cases) {
    const auto status = c.reason ? AIAvailability::unavailable(*c.reason) : AIAvailability::available();
    show(status);
    const std::string name = c.reason ? std::string(ai::rawValue(*c.reason)) : "available";
    EXPECT_EQ(app.model->aiStatus(), status) << name << ": read again when the form appears";
    EXPECT_EQ(form().askingSection()->isVisible(), c.section) << name;
    EXPECT_TRUE(form().deletedSection()->isVisible() && form().filesSection()->isVisible() &&
                form().gettingStartedSection()->isVisible())
        << name;
    // A hidden section has no state worth checking, so the enabled and orange values of those
    // cases are not compared.
    if (c.section) {
      EXPECT_EQ(form().askToggle()->isEnabled(), c.enabled) << name;
      EXPECT_TRUE(form().askToggle()->isChecked()) << name << ": the stored value, enabled or not";
      // A hidden label counts as an empty text, whatever it still holds, so an empty orange value
      // means that no reason is shown.
      EXPECT_EQ(form().reasonLabel()->isVisible() ? form().reasonLabel()->text() : "", c.orange) << name;
    }
    if (c.grab) saveGrab(*view, c.grab);
  }
}

TEST_F(SettingsTest, TheAvailabilityChangingWhileOpenShowsAtOnce) {
  show(AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff));
  ASSERT_FALSE(form().askToggle()->isEnabled());
  // No events are processed after this call, so the form has to update itself within the model's
  // notification.
  app.model->setAIStatus(AIAvailability::available());
  EXPECT_TRUE(form().askToggle()->isEnabled());
  EXPECT_FALSE(form().reasonLabel()->isVisible());
  app.model->setAIStatus(AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible));
  EXPECT_FALSE(form().askingSection()->isVisible());
}

TEST_F(SettingsTest, AnAppearanceStoresAChangedAvailabilityOnceAndAnUnchangedOneNotAtAll) {
  // The status given here equals the one the model already holds, which is why appearing must not
  // count as a change.
  show(AIAvailability::unavailable(AIUnavailableReason::olderMacOS));
  EXPECT_EQ(notificationsOf(AppModel::Property::aiStatus), 0) << "the model read the same at its start";
  view->hide();
  // Only the provider changes here; the model learns of it when the window is shown again.
  app.ai->current = AIAvailability::available();
  view->show();
  QApplication::processEvents();
  EXPECT_EQ(app.model->aiStatus(), AIAvailability::available());
  EXPECT_EQ(notificationsOf(AppModel::Property::aiStatus), 1);
  EXPECT_TRUE(form().askingSection()->isVisible());
  view->hide();
  view->show();
  QApplication::processEvents();
  EXPECT_EQ(notificationsOf(AppModel::Property::aiStatus), 1) << "unchanged: nobody notified";
}

TEST_F(SettingsTest, ShowDeletedIsSavedAtOnceWhileAnOpenTableKeepsItsSwitch) {
  // The leading asterisk marks the first record as deleted, so a table that hides deleted records
  // has one row and one that shows them has two.
  const std::string table = dbfBytes({{"NAME", 'C', 8}}, {{"*gone"}, {"kept"}});
  // Opened before the click, so this document took its switch from the old setting, while the one
  // opened after the click starts from the new one.
  auto before = app.openTable("BEFORE.DBF", table);
  show(AIAvailability::available());
  QCheckBox* toggle = form().showDeletedToggle();
  EXPECT_EQ(toggle->text(), "Show records marked deleted");
  ASSERT_FALSE(toggle->isChecked());
  click(toggle);
  EXPECT_TRUE(app.model->settings().showDeleted);
  EXPECT_EQ(app.settingsStore->bytes, R"({"onboardingDone":false,"showDeleted":true,"askAI":true})");
  EXPECT_EQ(app.settingsStore->saves, 1);
  EXPECT_FALSE(before->tableDocument()->showDeleted()) << "an open table keeps its own switch";
  auto after = app.openTable("AFTER.DBF", table);
  EXPECT_TRUE(after->tableDocument()->showDeleted());
  EXPECT_EQ(after->tableDocument()->grid()->rows().size(), 2u);
}

TEST_F(SettingsTest, TheAskToggleSavesAndAModelChangeMovesIt) {
  show(AIAvailability::available());
  QCheckBox* toggle = form().askToggle();
  EXPECT_EQ(toggle->text(), "Ask tables questions (Apple Intelligence)");
  click(toggle);
  EXPECT_FALSE(app.model->settings().askAI);
  EXPECT_EQ(app.settingsStore->bytes, R"({"onboardingDone":false,"showDeleted":false,"askAI":false})");
  // Settings are replaced as a whole, so the change is made on a copy of the current ones to keep
  // the other values.
  AppSettings on = app.model->settings();
  on.askAI = true;
  app.model->setSettings(on);
  EXPECT_TRUE(toggle->isChecked()) << "every window sees the same value";
  // One save comes from the click and one from setSettings(); a toggle that wrote the model's
  // change back would add a third.
  EXPECT_EQ(app.settingsStore->saves, 2) << "the toggle did not echo the change back";
}

TEST_F(SettingsTest, TheWelcomeButtonOpensTheMainWindowActivatesAndAsksForTheSheet) {
  std::vector<std::string> opened;
  int activations = 0;
  // This action and the activation hook outlive the test but capture its locals by reference, so
  // both are replaced before it ends.
  appOpenWindow() = [&opened](std::string_view id) { opened.emplace_back(id); };
  setActivation([&activations] { ++activations; });
  show(AIAvailability::available());
  QTest::mouseClick(form().welcomeButton(), Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>{"main"});
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(app.model->sheet(), Sheet::welcome);
  // Asking for the sheet leaves the onboarding flag alone, so nothing is saved.
  EXPECT_FALSE(app.model->settings().onboardingDone);
  EXPECT_EQ(app.settingsStore->saves, 0);

  // Without a stored action the program still comes forward and the sheet is asked for.
  appOpenWindow().reset();
  // Clears the first click's request, so the sheet found below can only come from the second
  // click.
  app.model->setSheet(std::nullopt);
  QTest::mouseClick(form().welcomeButton(), Qt::LeftButton);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(activations, 2);
  EXPECT_EQ(app.model->sheet(), Sheet::welcome);
  setActivation([] {});
}

}  // namespace
}  // namespace vx::views
