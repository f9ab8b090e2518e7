#pragma once
// Stand-in for the start view: what the detail shows with no file selected.

#include <QWidget>

#include "Vellumrix/Model/AppModel.h"

namespace vx::views {

class StartView : public QWidget {
  Q_OBJECT

 public:
  explicit StartView(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace vx::views
