/*
 * Builds a text-only tool button whose menu reloads a file in another code page. The full label is
 * the button's text and sets its preferred width, while painting swaps in a shorter label when the
 * button is narrower than that. The shortening keeps the page and the word for changing it, and
 * gives up the source first.
 */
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
    : QToolButton(parent), page_(pageText(current)), source_(displayName(source)) {
  setAutoRaise(true);
  setPopupMode(QToolButton::InstantPopup);
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setFont(views::font(TextStyle::caption));
  setText(label(current, source));
  setToolTip(QString::fromStdString(
      localized("If letters look wrong (Ã© instead of é), read the table in another code page")));
  // Maximum lets a layout shrink the button down to minimumSizeHint but not stretch it past its
  // full label.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

  auto* menu = new QMenu(this);
  // One page of many: the current one marked, as a choice among the others.
  auto* pages = new QActionGroup(menu);
  pages->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (const CodePage& page : CodePage::all()) {
    QAction* item = menu->addAction(QString::fromStdString(displayName(page)));
    item->setData(QVariant::fromValue(static_cast<qlonglong>(page.number)));
    item->setCheckable(true);
    // If the current page is not in the list, no item is marked.
    item->setChecked(page.number == current);
    pages->addAction(item);
    // Choosing the page the table is read in reads it again too.
    connect(item, &QAction::triggered, this, [&model, file, number = page.number] { model.reload(file, number); });
  }
  setMenu(menu);
}

// Shared by the full label and by page_, from which the shorter labels are built, so all of them
// name the page alike.
std::string CodePageMenu::pageText(std::int64_t current) {
  // Code page numbers are names: never grouped.
  return current == CodePage::utf8 ? std::string("UTF-8") : std::to_string(current);
}

QString CodePageMenu::label(std::int64_t current, CodePageSource source) {
  return QString::fromStdString(localizedFormat("%@ · %@ · Change", {pageText(current), displayName(source)}));
}

QString CodePageMenu::shortestLabel() const { return QString::fromStdString(localizedFormat("%@ · Change", {page_})); }

QString CodePageMenu::labelFitting(int room) const {
  const QFontMetrics metrics = fontMetrics();
  // text() stays the full label even when a shorter one is painted, so a button that grows again
  // gets the whole label back.
  if (metrics.horizontalAdvance(text()) <= room) return text();
  // The page and "Change" stay; where the source came from gives way, then goes.
  const int besideSource =
      metrics.horizontalAdvance(QString::fromStdString(localizedFormat("%@ · %@ · Change", {page_, ""})));
  // The source gets what is left after the label with an empty source is measured. Too little
  // room, even a negative one, gives a very short or empty string.
  const QString source = metrics.elidedText(QString::fromStdString(source_), Qt::ElideRight, room - besideSource);
  // The ellipsis counts as a character, so a cut source needs at least three others beside it to
  // be shown: "fro…" stays, "fr…" goes.
  if (source.size() < 4) return shortestLabel();
  return QString::fromStdString(localizedFormat("%@ · %@ · Change", {page_, source.toStdString()}));
}

// What the style adds around the text beside the menu arrow.
int CodePageMenu::chromeWidth() const { return sizeHint().width() - fontMetrics().horizontalAdvance(text()); }

QSize CodePageMenu::minimumSizeHint() const {
  // The chrome is measured with the full text but does not depend on it, so it can be added to the
  // width of the shortest label.
  return {chromeWidth() + fontMetrics().horizontalAdvance(shortestLabel()), sizeHint().height()};
}

void CodePageMenu::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Just the style option gets the fitted text. Calling setText here would change sizeHint, and
  // with it the layout, during painting.
  option.text = labelFitting(width() - chromeWidth());
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

}  // namespace vx::views
