#include "Vellumrix/Views/WelcomeView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

WelcomeView::WelcomeView(AppModel& model, QWidget* parent) : QDialog(parent) {
  auto* title = plainLabel(uiText("Welcome to Vellumrix"), TextStyle::title, this);
  title->setFont(views::font(TextStyle::title, true));
  auto* text = plainLabel(uiText("Open and export old dBase, FoxPro and Project XML files"), TextStyle::body, this);
  text->setWordWrap(true);
  setForeground(text, Tint::secondary);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* start = buttons->addButton(uiText("Get Started"), QDialogButtonBox::AcceptRole);
  start->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, [this, &model] {
    AppSettings settings = model.settings();
    settings.onboardingDone = true;
    model.setSettings(settings);
    accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(6);
  layout->addWidget(title);
  layout->addWidget(text);
  layout->addSpacing(18);
  layout->addWidget(buttons);
  setFixedWidth(520);
}

}  // namespace vx::views
