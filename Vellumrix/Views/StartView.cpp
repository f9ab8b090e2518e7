/*
 * Builds the start page: an invitation with an open button above a grid of format cards, all
 * inside a scroll area. The constructor makes the cards once, in the order of formats(), and
 * afterwards they are only moved between cells. A resize of the viewport reaches eventFilter,
 * which turns the visible width into a column count and has placeCards lay the grid out again when
 * that count has changed.
 */
#include "Vellumrix/Views/StartView.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/ProminentButton.h"
#include "Vellumrix/Views/ScrollPage.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"
#include "Vellumrix/Views/TintedBox.h"

namespace vx::views {
namespace {

constexpr int padding = 32;
constexpr int gridMaximumWidth = 760;
constexpr int cardMinimumWidth = 230;
constexpr int gridSpacing = 12;
constexpr int iconSide = 84;

}  // namespace

std::vector<StartView::Format> StartView::formats() {
  return {
      {"dbf", uiText("dBase, FoxPro and Clipper tables"), ".dbf · .dbt · .fpt", "tablecells", true},
      {"xml", uiText("Microsoft Project XML"), ".xml", "chart.bar.doc.horizontal", true},
      {"access", uiText("Microsoft Access databases"), ".mdb, .accdb", "cylinder.split.1x2", false},
      {"mpp", uiText("Microsoft Project plans"), ".mpp, .mpx", "calendar.day.timeline.left", false},
      {"wtv", uiText("Media Center recordings"), ".wtv, .dvr-ms", "play.rectangle", false},
  };
}

int StartView::columnsForWidth(int viewWidth) {
  // The padding is taken off both sides before the limit applies: a view 600 wide leaves 536 for
  // the grid, and one 900 wide leaves 836, cut to 760.
  const int grid = std::min(viewWidth - 2 * padding, gridMaximumWidth);
  // n cards need n widths but n − 1 gaps, so one gap is added to the grid before dividing by 242.
  // A grid of 536 gives 548 / 242, two columns; three need a grid of 714, a view of 778. The clamp
  // keeps one column for a view too narrow for a card, so placeCards never divides by zero.
  return std::clamp((grid + gridSpacing) / (cardMinimumWidth + gridSpacing), 1, 3);
}

StartView::StartView(AppModel& model, QWidget* parent) : QScrollArea(parent) {
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(padding, padding, padding, padding);
  stack->setSpacing(22);
  stack->addWidget(makeInvitation(model));

  grid_ = new QWidget(content);
  gridLayout_ = new QGridLayout(grid_);
  gridLayout_->setContentsMargins(0, 0, 0, 0);
  gridLayout_->setSpacing(gridSpacing);
  for (const Format& format : formats()) cards_.push_back(makeCard(format));
  stack->addWidget(grid_);
  // The padded stack is at most the grid's 760 wide, so the grid is min(width − 64, 760).
  setScrollPage(*this, content, gridMaximumWidth + 2 * padding, PagePlacement::centred);
  viewport()->installEventFilter(this);
  // columns_ starts at 0, so this first call does place the cards; one column serves until a
  // resize tells the real width.
  placeCards(1);
}

QWidget* StartView::makeInvitation(AppModel& model) {
  auto* invitation = new QWidget;
  auto* column = new QVBoxLayout(invitation);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  QLabel* icon = applicationIconLabel(iconSide, invitation);
  QLabel* title = plainLabel(uiText("Open an old file"), TextStyle::largeTitle, invitation);
  title->setFont(views::font(TextStyle::largeTitle, true));
  QLabel* sentence = wrappedLabel(
      uiText("Drop files or a folder here, or choose Open. Vellumrix only reads them: your files are never changed."),
      TextStyle::body, invitation);
  sentence->setAlignment(Qt::AlignHCenter);
  setForeground(sentence, Tint::secondary);
  openButton_ = new ProminentButton(uiText("Open…"), "folder", ProminentButton::ControlSize::large, invitation);
  // The button keeps a reference to the model, which must outlive this view.
  connect(openButton_, &QPushButton::clicked, this, [&model] { model.showOpenPanel(); });

  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addWidget(sentence);
  column->addSpacing(6);
  column->addWidget(openButton_, 0, Qt::AlignHCenter);
  return invitation;
}

QWidget* StartView::makeCard(const Format& format) {
  const Tint tint = format.ready ? Tint::indigo : Tint::orange;
  auto* card = new TintedBox(tint, 0.07, 12, grid_);
  // The id is a string view, which need not end in a null, so its length is passed along.
  card->setObjectName(QString::fromLatin1(format.id.data(), static_cast<qsizetype>(format.id.size())));
  card->setMinimumHeight(92);
  card->setMinimumWidth(cardMinimumWidth);
  // Columns share the grid's width equally, whatever each card's text would prefer.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The title wraps, so a narrower column can make the card taller.
  policy.setHeightForWidth(true);
  card->setSizePolicy(policy);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);

  auto* symbol = new SymbolView(format.symbol, tint, symbolSize(TextStyle::title2), card);
  // The same frame on each card makes the texts start at one distance from the edge, whatever the
  // symbol.
  symbol->setFrameWidth(30);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QLabel* title = wrappedLabel(format.title, TextStyle::headline, card);
  const QString detail = qtext(format.detail);
  QLabel* extensions = plainLabel(detail, TextStyle::caption, card);
  setForeground(extensions, Tint::secondary);
  const QString chipText = format.ready ? uiText("Opens now") : uiText("Recognised only");
  auto* chip =
      format.ready ? new Chip(chipText, Tint::green, "checkmark", card) : new Chip(chipText, Tint::orange, "eye", card);
  texts->addWidget(title);
  texts->addWidget(extensions);
  texts->addWidget(chip, 0, Qt::AlignLeft);
  row->addWidget(symbol, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  row->setAlignment(texts, Qt::AlignTop);

  // One element for assistive technology: its title, extensions and whether it opens.
  card->setAccessibleName(format.title + QStringLiteral(", ") + detail + QStringLiteral(", ") + chipText);
  return card;
}

// Searches the card's descendants; makeCard puts one chip in each card. A widget without a chip
// gives null.
Chip* StartView::chip(QWidget* card) { return card->findChild<Chip*>(); }

void StartView::placeCards(int columns) {
  // Most steps of a window drag keep the count, and the cards then stay where they are.
  if (columns == columns_) return;
  columns_ = columns;
  // This frees the cell only; the card remains a child of grid_.
  for (QWidget* card : cards_) gridLayout_->removeWidget(card);
  // All three columns are set each time: after going from three to two, the third would otherwise
  // keep its stretch and hold an empty strip.
  for (int c = 0; c < 3; ++c) gridLayout_->setColumnStretch(c, c < columns ? 1 : 0);
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    const int index = static_cast<int>(i);
    // Cards fill row by row: with three columns, index 4 lands in row 1, column 1.
    gridLayout_->addWidget(cards_[i], index / columns, index % columns);
  }
}

bool StartView::eventFilter(QObject* watched, QEvent* event) {
  // Counted from what is visible: the view's width less a scroll bar when one shows. (The page
  // may not be narrower than the cards it holds, so its own width would keep a column too many.)
  if (watched == viewport() && event->type() == QEvent::Resize) {
    placeCards(columnsForWidth(static_cast<QResizeEvent*>(event)->size().width()));
  }
  // The base class must still see the event: it watches the page's own resizes to update the
  // scroll bars.
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace vx::views
