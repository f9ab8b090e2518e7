#pragma once
// A segmented picker: exclusive buttons side by side, one checked, as one control with a label.
// A screen reader hears a group named by the label holding one choice of several (radio
// buttons); the arrows move to the next choice and choose it.

#include <QFrame>
#include <QToolButton>

class QButtonGroup;

namespace vx::views {

class SegmentedPicker : public QFrame {
  Q_OBJECT

 public:
  SegmentedPicker(const QString& label, QWidget* parent = nullptr);

  // A choice after those added before, unchecked.
  QAbstractButton* addSegment(const QString& title);

 private:
  QButtonGroup* group_;
};

// One choice of a picker.
class PickerSegment : public QToolButton {
  Q_OBJECT

 public:
  using QToolButton::QToolButton;
};

}  // namespace vx::views
