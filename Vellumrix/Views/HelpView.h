#pragma once
// Stand-in for the help window's content.

#include <QWidget>
#include <string>

namespace vx::views {

class HelpView : public QWidget {
  Q_OBJECT

 public:
  explicit HelpView(std::string topic, QWidget* parent = nullptr);
};

}  // namespace vx::views
