#pragma once
// Stand-in for the welcome sheet, shown over the main window on first launch.

#include <QDialog>

#include "Vellumrix/Model/AppModel.h"

namespace vx::views {

class WelcomeView : public QDialog {
  Q_OBJECT

 public:
  explicit WelcomeView(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace vx::views
