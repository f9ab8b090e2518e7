#pragma once
// Stand-in for the information card of a file that is recognised but not opened.

#include <QWidget>
#include <memory>

#include "Vellumrix/Model/AppModel.h"

namespace vx::views {

class InfoView : public QWidget {
  Q_OBJECT

 public:
  InfoView(std::shared_ptr<OpenedFile> file, const ComingInfo& info, QWidget* parent = nullptr);
};

}  // namespace vx::views
