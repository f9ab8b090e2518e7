#include "Vellumrix/Views/PlanFileView.h"

#include <QVBoxLayout>

#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/FileList.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

PlanFileView::PlanFileView(std::shared_ptr<OpenedFile> file, std::shared_ptr<PlanDocument> doc, AppModel&,
                           QWidget* parent)
    : QWidget(parent), doc_(std::move(doc)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ContentUnavailableView("chart.bar.doc.horizontal", qtext(fileNameText(file->url())),
                                               qtext(statusLine(*file)), this));
}

}  // namespace vx::views
