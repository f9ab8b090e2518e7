#include "Vellumrix/Views/StartView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

StartView::StartView(AppModel& model, QWidget* parent) : QWidget(parent) {
  auto* icon = new QLabel(this);
  icon->setPixmap(QApplication::windowIcon().pixmap(84, 84));
  auto* title = plainLabel(uiText("Open an old file"), TextStyle::largeTitle, this);
  title->setFont(views::font(TextStyle::largeTitle, true));
  auto* text = plainLabel(
      uiText("Drop files or a folder here, or choose Open. Vellumrix only reads them: your files are never changed."),
      TextStyle::body, this);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignHCenter);
  setForeground(text, Tint::secondary);
  auto* open = new QPushButton(symbolIcon("folder"), uiText("Open…"), this);
  connect(open, &QPushButton::clicked, this, [&model] { model.showOpenPanel(); });
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addWidget(text);
  column->addSpacing(14);
  column->addWidget(open, 0, Qt::AlignHCenter);
  centreColumn(this, column, 460);
}

}  // namespace vx::views
