#include "UpdateBanner/Announcer.h"

#include <QAccessible>
#include <QWidget>

namespace updatebanner {

void AccessibilityAnnouncer::announce(const QString& text) {
  if (!QAccessible::isActive()) return;
  // An alert names a widget that screen readers then read; one that is never shown carries the text.
  static QWidget* const carrier = [] {
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("UpdateBannerAnnouncement"));
    return widget;
  }();
  carrier->setAccessibleName(text);
  QAccessibleEvent event(carrier, QAccessible::Alert);
  QAccessible::updateAccessibility(&event);
}

}  // namespace updatebanner
