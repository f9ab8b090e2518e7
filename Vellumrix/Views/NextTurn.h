#pragma once
// An action run once on the next turn of the event loop, however often it is asked for before
// then. Model observers run inside the model's writes and a folder brings thousands of them:
// views answer them this way, once per turn, and never open a dialog inside a write.

#include <QLayout>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace vx::views {

class NextTurn {
 public:
  // `context` owns the action's target: when it is destroyed, a pending run is dropped.
  NextTurn(QObject* context, std::function<void()> action) : context_(context), action_(std::move(action)) {}

  void schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        context_,
        [this] {
          scheduled_ = false;
          action_();
        },
        Qt::QueuedConnection);
  }

 private:
  QObject* context_;
  std::function<void()> action_;
  bool scheduled_ = false;
};

// Takes the widget out of its layout and out of sight now and destroys it later in this turn:
// the write being answered may have come from the widget's own button. Leaves `widget` null.
template <typename Widget>
void removeLater(QLayout& layout, Widget*& widget) {
  if (widget == nullptr) return;
  layout.removeWidget(widget);
  widget->hide();
  widget->deleteLater();
  widget = nullptr;
}

}  // namespace vx::views
