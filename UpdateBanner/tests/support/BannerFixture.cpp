#include "BannerFixture.h"

#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>

namespace updatebanner::testing {

sillwork::LanguageInputs toolInputs(std::vector<std::string> userLanguages) {
  return {{}, {}, std::move(userLanguages), false};
}

UpdateBanner::Offer makeOffer(QString version, QString notes, std::optional<QUrl> notesURL, UpdateBannerStage stage) {
  return {QStringLiteral("Vellumrix"), std::move(version),
          QStringLiteral("2.3"),       std::move(notes),
          std::move(notesURL),         stage};
}

void BannerTest::makeBanner(const sillwork::LanguageInputs& language) {
  tile = std::make_shared<RecordingDockTile>();
  announcer = std::make_shared<RecordingAnnouncer>();
  auto opener = [this](const QUrl& address) {
    opened.push_back(address);
    return true;
  };
  banner = std::make_unique<UpdateBanner>(UpdateBannerServices{tile, announcer, opener, BannerTexts::choose(language)});
}

void BannerTest::TearDown() {
  // Windows first: the banner's host then finds its bar gone with them.
  // A window takes its child windows along: each is deleted only while it still exists.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* window : QApplication::topLevelWidgets()) windows.emplace_back(window);
  for (const auto& window : windows) delete window.data();
  nextTurn();
  banner.reset();
}

QMainWindow* BannerTest::showMainWindow(QSize size, Qt::WindowFlags flags) {
  auto* window = new QMainWindow(nullptr, flags);
  window->menuBar()->addMenu(QStringLiteral("File"));
  auto* tools = window->addToolBar(QStringLiteral("Tools"));
  tools->addAction(QStringLiteral("Open"));
  window->setCentralWidget(new QLabel(QStringLiteral("Content")));
  window->resize(size);
  window->show();
  activate(window);
  return window;
}

void BannerTest::activate(QWidget* window) {
  window->activateWindow();
  // A dialog counts as active with its parent: wait for the window itself.
  EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }));
}

void BannerTest::nextTurn() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace updatebanner::testing
