#include "Vellumrix/Views/CodePageMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/Look.h"

namespace vx::views {

CodePageMenu::CodePageMenu(std::shared_ptr<OpenedFile> file, std::int64_t current, CodePageSource source,
                           AppModel& model, QWidget* parent)
    : QToolButton(parent) {
  setAutoRaise(true);
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFont(views::font(TextStyle::caption));
  setText(label(current, source));
  setToolTip(QString::fromStdString(
      localized("If letters look wrong (Ã© instead of é), read the table in another code page")));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

  auto* menu = new QMenu(this);
  // One page of many: the current one marked, as a choice among the others.
  auto* pages = new QActionGroup(menu);
  pages->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (const CodePage& page : CodePage::all()) {
    QAction* item = menu->addAction(QString::fromStdString(displayName(page)));
    item->setData(QVariant::fromValue(static_cast<qlonglong>(page.number)));
    item->setCheckable(true);
    item->setChecked(page.number == current);
    pages->addAction(item);
    // Choosing the page the table is read in reads it again too.
    connect(item, &QAction::triggered, this, [&model, file, number = page.number] { model.reload(file, number); });
  }
  setMenu(menu);
}

QString CodePageMenu::label(std::int64_t current, CodePageSource source) {
  // Code page numbers are names: never grouped.
  const std::string page = current == CodePage::utf8 ? std::string("UTF-8") : std::to_string(current);
  return QString::fromStdString(localizedFormat("%@ · %@ · Change", {page, displayName(source)}));
}

QSize CodePageMenu::minimumSizeHint() const {
  const QSize full = sizeHint();
  return {std::min(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("UTF-8 …")) + 16), full.height()};
}

void CodePageMenu::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // What the style leaves for the text beside the menu arrow.
  const int room = width() - (sizeHint().width() - fontMetrics().horizontalAdvance(text()));
  option.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace vx::views
