#include "Vellumrix/Views/HelpView.h"

#include <QVBoxLayout>

#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

HelpView::HelpView(std::string, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ContentUnavailableView("play.circle", uiText("Getting started"), {}, this));
}

}  // namespace vx::views
