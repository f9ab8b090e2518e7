/*
 * Shows a record filter as a sentence head followed by one capsule for each condition and a button
 * that clears them all. A click on a capsule's cross emits removeRequested; the line then works
 * out the filter without that condition and hands it to the grid state. The line never changes its
 * own filter or capsules, so it shows one filter for its whole life.
 */
#include "Vellumrix/Views/FilterLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {
namespace {

QFont capsuleFont() {
  // Named with its namespace because the local variable hides the function.
  QFont font = views::font(TextStyle::callout);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

// MARK: Capsule

FilterCapsule::FilterCapsule(const QString& summary, QWidget* parent)
    : QWidget(parent), summary_(new ShrinkingLabel(summary, 1.0, this)), remove_(new QToolButton(this)) {
  setFont(capsuleFont());
  // The capsule may get narrower than its size hint but not wider, so spare room in the line goes
  // to the stretch.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  summary_->setFont(capsuleFont());
  summary_->setAccessibleName(summary);
  // The whole condition, for when the capsule is too narrow to show it.
  summary_->setToolTip(plainToolTip(summary));

  const int side = symbolSize(TextStyle::callout);
  remove_->setAutoRaise(true);
  remove_->setIcon(symbolIcon("xmark.circle.fill", Tint::secondary));
  remove_->setIconSize(QSize(side, side));
  remove_->setFixedSize(side, side);
  remove_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
  remove_->setCursor(Qt::ArrowCursor);
  remove_->setToolTip(uiText("Remove this condition"));
  // The name includes the condition, so that the buttons of several capsules can be told apart by
  // ear.
  remove_->setAccessibleName(uiFormat("Remove %@", {utf8(summary)}));
  connect(remove_, &QToolButton::clicked, this, &FilterCapsule::removeRequested);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 3, 8, 3);
  layout->setSpacing(4);
  layout->addWidget(summary_, 1);
  layout->addWidget(remove_);
}

QString FilterCapsule::summary() const { return summary_->text(); }

void FilterCapsule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color(Tint::accent, palette(), 0.14));
  // Drawn half a point inside the widget. At a height of 21 the shape is 20 high, and a radius of
  // half that, 10, makes the ends full half circles.
  const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

// MARK: Line

FilterLine::FilterLine(RecordFilter filter, std::vector<ColumnInfo> columns, std::shared_ptr<GridState> grid,
                       QWidget* parent)
    : QWidget(parent),
      filter_(std::move(filter)),
      grid_(std::move(grid)),
      head_(plainLabel(sentenceHead(filter_), TextStyle::callout, this)),
      clear_(new QPushButton(uiText("Clear Filter"), this)) {
  setForeground(head_, Tint::secondary);
  setAccessibleName(head_->text());
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(head_);
  for (std::size_t i = 0; i < filter_.conditions.size(); ++i) {
    // The columns are needed only for these texts and aren't kept.
    auto* capsule = new FilterCapsule(qtext(summary(filter_.conditions[i], columns)), this);
    // The capsule knows its condition by index, which stays right because filter_ isn't changed
    // after construction.
    connect(capsule, &FilterCapsule::removeRequested, this, [this, i] { remove(i); });
    capsules_.push_back(capsule);
    layout->addWidget(capsule);
  }
  layout->addSpacing(8);
  layout->addStretch(1);
  clear_->setFont(views::font(TextStyle::subheadline));
  // Keeps Return from pressing this button as the default one of a dialog.
  clear_->setAutoDefault(false);
  connect(clear_, &QPushButton::clicked, this, [this] { grid_->setFilter(std::nullopt); });
  layout->addWidget(clear_);
}

QString FilterLine::sentenceHead(const RecordFilter& filter) {
  // With a single condition, matching any or all comes to the same, so the plain wording is used.
  const bool anyOf = !filter.matchAll && filter.conditions.size() > 1;
  return anyOf ? uiText("Showing records where any of") : uiText("Showing records where");
}

std::optional<RecordFilter> FilterLine::without(const RecordFilter& filter, std::size_t index) {
  // Works on a copy. An index past the end removes nothing. With two conditions, removing index 0
  // leaves the second one.
  RecordFilter rest = filter;
  if (index < rest.conditions.size())
    rest.conditions.erase(rest.conditions.begin() + static_cast<std::ptrdiff_t>(index));
  // Once the last condition is gone the result is no filter at all, the same value that Clear
  // Filter sets, rather than a filter with no conditions.
  if (rest.conditions.empty()) return std::nullopt;
  return rest;
}

// The grid's owner replaces this line as the filter changes, later in this turn of the loop.
void FilterLine::remove(std::size_t index) { grid_->setFilter(without(filter_, index)); }

}  // namespace vx::views
