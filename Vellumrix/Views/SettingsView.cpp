#include "Vellumrix/Views/SettingsView.h"

#include <QVBoxLayout>

#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

SettingsView::SettingsView(AppModel&, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ContentUnavailableView("gearshape", uiText("General"), {}, this));
}

}  // namespace vx::views
