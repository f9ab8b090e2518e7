#pragma once
// A rounded rectangle of a tint at an opacity, drawn behind whatever the widget holds: the
// tiles and boxes of the start view and the information card.

#include <QWidget>

#include "Vellumrix/Views/Look.h"

namespace vx::views {

class TintedBox : public QWidget {
 public:
  TintedBox(Tint tint, qreal opacity, qreal radius, QWidget* parent = nullptr)
      : QWidget(parent), tint_(tint), opacity_(opacity), radius_(radius) {}

  Tint tint() const { return tint_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tint tint_;
  qreal opacity_;
  qreal radius_;
};

}  // namespace vx::views
