// `vellumrix-bench updates`, line notes-layout: the longest the window thread is held showing 256 KiB
// of hostile release notes, made plain text as the feed's notes are ('x' × 256,000, and "<li" ×
// 85,000 with no '>'), in the bar's popover (What's New clicked) and in the engine's offer window,
// from the click or the offer until the window has been laid out and painted. The offer window
// makes the notes plain text itself, so its figure holds that too.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "AppBench.h"
#include "Bench.h"
#include "UpdateBanner/Engine/StandardDriver.h"
#include "UpdateBanner/Logic/UpdateBannerLogic.h"
#include "UpdateBanner/UpdateBanner.h"
#include "UpdateBanner/UpdateBannerView.h"

namespace vx::bench {
namespace {

double secondsOf(const std::function<void()>& show) {
  return medianSeconds([&] {
    show();
    QApplication::processEvents();
  });
}

double inPopover(const std::string& notes) {
  updatebanner::UpdateBanner banner;
  banner.attachesToWindows = false;
  banner.usesDockBadge = false;
  QWidget window;
  window.resize(900, 60);
  auto* view = new updatebanner::UpdateBannerView(banner, &window);
  view->resize(900, 40);
  window.show();
  banner.show({QStringLiteral("Vellumrix"), QStringLiteral("9.0"), QStringLiteral("1.0"), QString::fromStdString(notes),
               std::nullopt, updatebanner::UpdateBannerStage::notDownloaded},
              nullptr);
  QApplication::processEvents();
  QPushButton* whatsNew = view->button(updatebanner::UpdateBannerAction::whatsNew);
  return secondsOf([&] {
    if (QWidget* open = view->notesPopover()) open->close();
    QTest::mouseClick(whatsNew, Qt::LeftButton);
  });
}

double inOfferWindow(const std::string& description) {
  updateengine::StandardDriver driver({"Vellumrix", "1.0", &updatebanner::UpdateBannerLogic::plainNotes});
  updateengine::UpdateItem item;
  item.version = item.displayVersion = "9.0";
  item.description = description;
  item.descriptionFormat = "html";
  return secondsOf([&] { driver.offerFound(item, {}, [](updateengine::UpdateReply) {}); });
}

const Registration registration([] {
  registerCommand("updates", [] {
    benchApplication();
    const std::string run(256000, 'x');
    std::string tags;
    for (int i = 0; i < 85000; ++i) tags += "<li";
    double longest = 0;
    for (const std::string& description : {run, tags}) {
      const std::string notes = updatebanner::UpdateBannerLogic::plainNotes(description, "html");
      longest = std::max({longest, inPopover(notes), inOfferWindow(description)});
    }
    printResult("notes-layout", longest);
  });
});

}  // namespace
}  // namespace vx::bench
