#pragma once
// A banner with a badge, an announcer and an address opener that record what they are asked, and
// windows shown and activated offscreen as a user would have them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QUrl>
#include <memory>
#include <vector>

#include "UpdateBanner/UpdateBanner.h"

namespace updatebanner::testing {

class RecordingDockTile : public InMemoryDockTile {
 public:
  void setBadgeLabel(std::optional<QString> label) override {
    ++sets;
    InMemoryDockTile::setBadgeLabel(std::move(label));
  }
  int sets = 0;
};

class RecordingAnnouncer : public Announcer {
 public:
  void announce(const QString& text) override { texts.push_back(text); }
  std::vector<QString> texts;
};

// Language inputs of a tool (no localisations, not an application) for a user of these languages.
sillwork::LanguageInputs toolInputs(std::vector<std::string> userLanguages);

UpdateBanner::Offer makeOffer(QString version = QStringLiteral("2.4"), QString notes = QStringLiteral("Faster tables."),
                              std::optional<QUrl> notesURL = std::nullopt,
                              UpdateBannerStage stage = UpdateBannerStage::notDownloaded);

class BannerTest : public ::testing::Test {
 protected:
  void SetUp() override { makeBanner(toolInputs({"en-US"})); }
  void TearDown() override;

  void makeBanner(const sillwork::LanguageInputs& language);
  // A main window with a menu bar, a tool bar and content, shown and activated.
  QMainWindow* showMainWindow(QSize size = {800, 600}, Qt::WindowFlags flags = {});
  void activate(QWidget* window);
  // Runs what was queued for the next turn of the event loop, deferred deletions included.
  static void nextTurn();

  std::shared_ptr<RecordingDockTile> tile;
  std::shared_ptr<RecordingAnnouncer> announcer;
  std::vector<QUrl> opened;
  std::unique_ptr<UpdateBanner> banner;
};

}  // namespace updatebanner::testing
