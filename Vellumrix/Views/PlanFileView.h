#pragma once
// Stand-in for the plan view: the detail of an opened Project XML plan until its own view lands.

#include <QWidget>
#include <memory>

#include "Vellumrix/Model/AppModel.h"

namespace vx::views {

class PlanFileView : public QWidget {
  Q_OBJECT

 public:
  PlanFileView(std::shared_ptr<OpenedFile> file, std::shared_ptr<PlanDocument> doc, AppModel& model,
               QWidget* parent = nullptr);

  const std::shared_ptr<PlanDocument>& document() const { return doc_; }

 private:
  std::shared_ptr<PlanDocument> doc_;
};

}  // namespace vx::views
