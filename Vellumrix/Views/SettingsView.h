#pragma once
// Stand-in for the settings window's content.

#include <QWidget>

#include "Vellumrix/Model/AppModel.h"

namespace vx::views {

class SettingsView : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
};

}  // namespace vx::views
