/*
 * Builds a row of exclusive buttons and describes it to assistive technology. The picker makes
 * each segment and puts it both in the button group, which unchecks the others, and in the row
 * layout. The first picker installs a factory that gives a segment a radio button interface and
 * the picker a grouping one.
 */
#include "Vellumrix/Views/SegmentedPicker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>

#include "Vellumrix/Views/Look.h"

namespace vx::views {
namespace {

// Checkable tool buttons read as check boxes; these are choices of which one holds at a time.
class SegmentAccessible final : public QAccessibleWidget {
 public:
  explicit SegmentAccessible(PickerSegment* segment) : QAccessibleWidget(segment, QAccessible::RadioButton) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && segment().accessibleName().isEmpty()) {
      // An ampersand marks a mnemonic in the button's text and is not to be spoken: "&Day" is read
      // as "Day".
      return QString(segment().text()).remove(QLatin1Char('&'));
    }
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = segment().isChecked();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    // A click, unlike setChecked, also emits clicked, so handlers run as they do for the mouse.
    if (name == pressAction()) return segment().click();
    QAccessibleWidget::doAction(name);
  }

 private:
  // The cast holds because the constructor accepts nothing but a PickerSegment.
  PickerSegment& segment() const { return *static_cast<PickerSegment*>(widget()); }
};

QAccessibleInterface* pickerAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(PickerSegment::staticMetaObject.className())) {
    return new SegmentAccessible(static_cast<PickerSegment*>(object));
  }
  if (className == QLatin1String(SegmentedPicker::staticMetaObject.className())) {
    return new QAccessibleWidget(static_cast<SegmentedPicker*>(object), QAccessible::Grouping);
  }
  // Null leaves other classes to the remaining factories.
  return nullptr;
}

}  // namespace

SegmentedPicker::SegmentedPicker(const QString& label, QWidget* parent)
    : QFrame(parent), group_(new QButtonGroup(this)) {
  // A function's static is initialised once, so further pickers don't install the factory again.
  static const bool installed = (QAccessible::installFactory(pickerAccessible), true);
  (void)installed;
  setAccessibleName(label);
  stack<QHBoxLayout>(this, 0);
}

QAbstractButton* SegmentedPicker::addSegment(const QString& title) {
  auto* segment = new PickerSegment(this);
  segment->setText(title);
  segment->setCheckable(true);
  segment->setAutoRaise(false);
  segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  group_->addButton(segment);
  layout()->addWidget(segment);
  return segment;
}

}  // namespace vx::views
