/*
 * Supplies the window figures with an application object that times its own events, a model's
 * services, and a loop that pumps events until a condition holds. Timing happens in notify, which
 * keeps two maxima: one with painting taken out, one with it left in. A figure calls
 * benchApplication first, resets the maxima, pumps events and then reads them; without the timing
 * application they read as zero.
 */
#include "AppBench.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace vx::bench {

AppModel::Services benchServices(std::shared_ptr<Executor> executor, std::shared_ptr<AIProvider> ai) {
  return AppModel::Services{std::move(executor),
                            std::make_shared<MemorySettingsStore>(),
                            std::make_shared<FakeFilePanels>(),
                            std::make_shared<MemoryPasteboard>(),
                            std::move(ai),
                            std::make_shared<FakeGanttPDFWriter>(),
                            FileReader::system()};
}
namespace {

using Clock = std::chrono::steady_clock;

// An UpdateRequest makes a window repaint itself, so it counts as painting along with the Paint
// events sent inside it.
bool isPaint(QEvent::Type type) {
  return type == QEvent::Paint || type == QEvent::UpdateRequest || type == QEvent::UpdateLater;
}

// Times each event the window thread handles at the top level, less the paints inside it.
class TimingApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool paint = isPaint(type);
    // Read now: a deferred delete ends its receiver.
    const char* receiverClass = receiver->metaObject()->className();
    const auto start = Clock::now();
    // Assigning from this saved value keeps nested paints from counting twice. If a 50 ms event
    // holds a 30 ms paint with a 10 ms paint inside, painted_ goes to 10, then to 0 + 30, which
    // leaves 20 ms for longest and 50 ms for busiest.
    const Clock::duration paintedBefore = painted_;
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    const Clock::duration spent = Clock::now() - start;
    // A paint counts whole as painting, with whatever ran inside it.
    if (paint) painted_ = paintedBefore + spent;
    if (depth_ == 0) {
      busiest = std::max(busiest, spent);
      const Clock::duration own = spent - (painted_ - paintedBefore);
      if (!paint && own > longest) {
        longest = own;
        what = QStringLiteral("event %1 to a %2").arg(type).arg(QLatin1String(receiverClass));
      }
      painted_ = Clock::duration::zero();
    }
    return handled;
  }

  Clock::duration longest{};
  Clock::duration busiest{};
  // Goes with longest: an event that raises only busiest leaves it unchanged.
  QString what;

 private:
  int depth_ = 0;
  Clock::duration painted_{};
};

TimingApplication* timing = nullptr;

}  // namespace

void benchApplication() {
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "vellumrix-bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  // Figures are taken without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  timing = new TimingApplication(argc, argv);
}

void pumpEventsUntil(const std::function<bool()>& done) {
  const auto limit = Clock::now() + std::chrono::minutes(10);
  do {
    // Returns early when nothing is pending, so done may be asked very often and should be cheap.
    // The time limit is looked at only between turns; one long event can overrun it.
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (Clock::now() > limit) throw std::runtime_error("the window never settled");
  } while (!done());
}

double longestEventSeconds() { return timing ? std::chrono::duration<double>(timing->longest).count() : 0; }

void resetLongestEvent() {
  if (timing) timing->longest = timing->busiest = Clock::duration::zero();
}

double longestBusySeconds() { return timing ? std::chrono::duration<double>(timing->busiest).count() : 0; }

std::string longestEventWhat() { return timing ? timing->what.toStdString() : std::string(); }

}  // namespace vx::bench
