#include "Vellumrix/Views/Parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Vellumrix/Views/Symbols.h"

namespace vx::views {
namespace {

constexpr int chipPaddingX = 8;
constexpr int chipPaddingY = 3;
constexpr int chipSpacing = 4;

QFont chipFont() { return views::font(TextStyle::caption, true); }

// The chip's symbol at the small image scale: a little under the text's height.
int chipSymbolSide() { return std::max(8, static_cast<int>(QFontMetricsF(chipFont()).height() * 0.85 + 0.5)); }

// Whole pixels that hold the text at its fractional width, so it is never cut at its own size.
int textWidth(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(rect, radius, radius);
}

// A widget's size at its own wish, within the least and most it was given (a fixed width).
QSize ownSize(const QWidget& widget) {
  return widget.sizeHint().expandedTo(widget.minimumSize()).boundedTo(widget.maximumSize());
}

}  // namespace

// MARK: Chip

Chip::Chip(const QString& text, Tint color, std::optional<std::string_view> symbol, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), symbol_(symbol.value_or(std::string_view())) {
  setFont(chipFont());
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setAccessibleName(text);
  setToolTip(QString());
}

QSize Chip::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = textWidth(font(), text_) + 2 * chipPaddingX;
  if (!symbol_.empty()) width += chipSymbolSide() + chipSpacing;
  const int height = std::max(metrics.height(), symbol_.empty() ? 0 : chipSymbolSide()) + 2 * chipPaddingY;
  return {width, height};
}

QSize Chip::minimumSizeHint() const {
  // Short labels ("dBase III", "Read-only") stay whole; a long one is cut past this.
  constexpr int wholeUpTo = 120;
  const QSize full = sizeHint();
  return {std::min(full.width(), wholeUpTo), full.height()};
}

void Chip::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

void Chip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor foreground = views::color(color_, palette());
  const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(painter, capsule, capsule.height() / 2, views::color(color_, palette(), 0.14));

  QRect content = rect().adjusted(chipPaddingX, chipPaddingY, -chipPaddingX, -chipPaddingY);
  if (!symbol_.empty()) {
    const int side = chipSymbolSide();
    const QRectF symbolRect(content.left(), content.center().y() - side / 2.0 + 0.5, side, side);
    paintSymbol(painter, symbolRect, symbol_, foreground);
    content.setLeft(content.left() + side + chipSpacing);
  }
  painter.setPen(foreground);
  painter.setFont(font());
  const QString shown = QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, content.width());
  painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// MARK: ShrinkingLabel

ShrinkingLabel::ShrinkingLabel(const QString& text, qreal minimumScale, QWidget* parent)
    : QWidget(parent), text_(text), minimumScale_(minimumScale) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ShrinkingLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

qreal ShrinkingLabel::fittedPointSize() const {
  const qreal full = font().pointSizeF();
  const qreal natural = QFontMetricsF(font()).horizontalAdvance(text_);
  if (natural <= width() || natural <= 0) return full;
  // Text width scales with the point size closely enough; check the guess and step down if not.
  qreal size = std::max(full * minimumScale_, std::floor(full * width() / natural * 10) / 10);
  QFont f = font();
  for (; size > full * minimumScale_; size -= 0.1) {
    f.setPointSizeF(size);
    if (QFontMetricsF(f).horizontalAdvance(text_) <= width()) return size;
  }
  return full * minimumScale_;
}

bool ShrinkingLabel::isElided() const {
  QFont f = font();
  f.setPointSizeF(fittedPointSize());
  return QFontMetricsF(f).horizontalAdvance(text_) > width();
}

QSize ShrinkingLabel::sizeHint() const { return {textWidth(font(), text_), QFontMetrics(font()).height()}; }

QSize ShrinkingLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(QStringLiteral("…")) * 2, metrics.height()};
}

void ShrinkingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont f = font();
  f.setPointSizeF(fittedPointSize());
  painter.setFont(f);
  painter.setPen(palette().color(QPalette::WindowText));
  const QString shown = QFontMetricsF(f).elidedText(text_, Qt::ElideRight, width());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// MARK: StatCard

namespace {

// A value is a figure ("2 / 1,520", a date, a name): isolated as left-to-right text, its parts
// keep their order in a line of either direction.
QString leftToRight(const QString& value) { return QChar(0x2066) + value + QChar(0x2069); }

}  // namespace

StatCard::StatCard(const QString& title, const QString& value, std::string_view symbol, Tint tint, QWidget* accessory,
                   QWidget* parent)
    : QWidget(parent),
      title_(title),
      tint_(tint),
      value_(new ShrinkingLabel(leftToRight(value), valueScale, this)),
      accessory_(accessory) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 9, 12, 9);
  layout->setSpacing(4);

  auto* label = new QWidget(this);
  label_ = label;
  auto* labelRow = new QHBoxLayout(label);
  labelRow->setContentsMargins(0, 0, 0, 0);
  labelRow->setSpacing(4);
  auto* symbolView = new SymbolView(symbol, Tint::secondary, symbolSize(TextStyle::caption), label);
  auto* titleLabel = new ShrinkingLabel(title, 1.0, label);
  titleLabel->setFont(views::font(TextStyle::caption));
  setForeground(titleLabel, Tint::secondary);
  labelRow->addWidget(symbolView);
  labelRow->addWidget(titleLabel, 1);
  layout->addWidget(label);

  value_->setFont(views::font(TextStyle::title3, true));
  layout->addWidget(value_);
  if (accessory_) {
    accessory_->setParent(this);
    layout->addWidget(accessory_, 0, Qt::AlignLeft);
  }
  layout->addStretch(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setFocusPolicy(Qt::NoFocus);
  updateAccessibleName();
}

QString StatCard::value() const {
  const QString shown = value_->text();
  return shown.mid(1, shown.size() - 2);
}

void StatCard::setValue(const QString& value) {
  value_->setText(leftToRight(value));
  updateAccessibleName();
}

void StatCard::setTint(Tint tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

void StatCard::reserveValue(const QString& widest) {
  if (widest == reserved_) return;
  reserved_ = widest;
  updateGeometry();
}

int StatCard::valueWidth() const {
  return std::max(value_->sizeHint().width(), reserved_.isEmpty() ? 0 : textWidth(value_->font(), reserved_));
}

int StatCard::comfortableWidth() const {
  const QMargins margins = layout()->contentsMargins();
  const int value = static_cast<int>(std::ceil(valueWidth() * valueScale));
  const int accessory = accessory_ ? accessory_->minimumSizeHint().width() : 0;
  return margins.left() + margins.right() + std::max({label_->sizeHint().width(), value, accessory});
}

int StatCard::idealWidth() const {
  const QMargins margins = layout()->contentsMargins();
  const int accessory = accessory_ ? accessory_->sizeHint().width() : 0;
  return margins.left() + margins.right() + std::max({label_->sizeHint().width(), valueWidth(), accessory});
}

void StatCard::updateAccessibleName() { setAccessibleName(title_ + QStringLiteral(", ") + value()); }

void StatCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(painter, card, 10, views::color(tint_, palette(), 0.08));
  painter.setPen(QPen(views::color(tint_, palette(), 0.18), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(card, 10, 10);
}

// MARK: Arranging widget

ArrangingWidget::ArrangingWidget(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ArrangingWidget::adopt(QWidget* child) {
  child->setParent(this);
  child->show();
  updateGeometry();
}

void ArrangingWidget::resizeEvent(QResizeEvent*) { arrange(); }

bool ArrangingWidget::event(QEvent* event) {
  // A child's text or font changed: the size it asks for may have too.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    arrange();
  }
  return QWidget::event(event);
}

// MARK: StatRow

StatRow::StatRow(int spacing, QWidget* parent) : ArrangingWidget(parent), spacing_(spacing) {}

void StatRow::addCard(StatCard* card) {
  cards_.push_back(card);
  adopt(card);
}

int StatRow::cardHeight() const {
  int height = 0;
  for (const StatCard* card : cards_) height = std::max(height, card->sizeHint().height());
  return height;
}

std::vector<QRect> StatRow::placesAt(int width) const {
  std::vector<QRect> places;
  const int height = cardHeight();
  int top = 0;
  for (std::size_t first = 0; first < cards_.size(); top += height + spacing_) {
    // As many cards as fit at their ideal widths; always at least one.
    std::size_t end = first + 1;
    int used = cards_[first]->idealWidth();
    while (end < cards_.size() && used + spacing_ + cards_[end]->idealWidth() <= width) {
      used += spacing_ + cards_[end++]->idealWidth();
    }
    const int count = static_cast<int>(end - first);
    const int room = width - (count - 1) * spacing_;
    int widest = 0;
    for (std::size_t i = first; i < end; ++i) widest = std::max(widest, cards_[i]->idealWidth());
    const bool equal = widest * count <= room;
    const int spare = std::max(0, width - used);
    int left = 0;
    for (std::size_t i = first; i < end; ++i) {
      // The last card of a line takes what rounding left, so every line ends at the right edge.
      int cardWidth = equal ? room / count : cards_[i]->idealWidth() + spare / count;
      if (i + 1 == end) cardWidth = width - left;
      places.emplace_back(left, top, cardWidth, height);
      left += cardWidth + spacing_;
    }
    first = end;
  }
  return places;
}

int StatRow::heightForWidth(int width) const {
  const std::vector<QRect> places = placesAt(width);
  return places.empty() ? 0 : places.back().bottom() + 1;
}

QSize StatRow::sizeHint() const {
  int width = 0;
  for (const StatCard* card : cards_) width += card->idealWidth();
  width += std::max<int>(0, static_cast<int>(cards_.size()) - 1) * spacing_;
  return {width, cardHeight()};
}

QSize StatRow::minimumSizeHint() const {
  int width = 0;
  for (const StatCard* card : cards_) width = std::max(width, card->comfortableWidth());
  return {width, cardHeight()};
}

void StatRow::arrange() {
  const std::vector<QRect> places = placesAt(width());
  for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setGeometry(places[i]);
}

// MARK: Flow row

FlowRow::FlowRow(int spacing, Qt::AlignmentFlag alignment, QWidget* parent)
    : ArrangingWidget(parent), spacing_(spacing), alignment_(alignment) {}

void FlowRow::add(QWidget* widget) {
  items_.push_back(widget);
  adopt(widget);
}

std::vector<QRect> FlowRow::placesAt(int width, std::vector<int>* lineHeights) const {
  std::vector<QRect> places;
  std::size_t lineStart = 0;
  int left = 0, top = 0, lineHeight = 0;
  // Each line's items centred on it, as a row of chips and a name are, and moved to the trailing
  // edge where the row is aligned there.
  const auto endLine = [&] {
    const int shift = alignment_ == Qt::AlignRight ? std::max(0, width - (left - spacing_)) : 0;
    for (std::size_t i = lineStart; i < places.size(); ++i) {
      if (!places[i].isNull()) places[i].translate(shift, top + (lineHeight - places[i].height()) / 2);
    }
    if (lineHeights && lineStart < places.size()) lineHeights->push_back(lineHeight);
    lineStart = places.size();
  };
  for (const QWidget* item : items_) {
    if (item->isHidden()) {  // takes no place, and keeps its index
      places.emplace_back();
      continue;
    }
    // Only what is longer than a whole line is cut (a long name, which elides).
    const QSize wanted = ownSize(*item);
    const QSize size(std::min(wanted.width(), std::max(width, 1)), wanted.height());
    if (left > 0 && left + size.width() > width) {
      endLine();
      left = 0;
      top += lineHeight + spacing_;
      lineHeight = 0;
    }
    places.emplace_back(QPoint(left, 0), size);
    left += size.width() + spacing_;
    lineHeight = std::max(lineHeight, size.height());
  }
  endLine();
  return places;
}

int FlowRow::heightForWidth(int width) const {
  int bottom = 0;
  for (const QRect& place : placesAt(width)) bottom = std::max(bottom, place.bottom() + 1);
  return bottom;
}

int FlowRow::firstLineHeightAt(int width) const {
  std::vector<int> lines;
  placesAt(width, &lines);
  return lines.empty() ? 0 : lines.front();
}

QSize FlowRow::sizeHint() const {
  int right = 0;
  for (const QRect& place : placesAt(QWIDGETSIZE_MAX)) right = std::max(right, place.right() + 1);
  return {right, heightForWidth(QWIDGETSIZE_MAX)};
}

QSize FlowRow::minimumSizeHint() const {
  int widest = 0;
  for (const QWidget* item : items_) {
    if (!item->isHidden()) widest = std::max(widest, ownSize(*item).width());
  }
  return {widest, heightForWidth(widest)};
}

void FlowRow::arrange() {
  const std::vector<QRect> places = placesAt(width());
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->setGeometry(places[i]);
}

// MARK: Split row

namespace {

int heightAt(const QWidget& part, int width) {
  return part.hasHeightForWidth() ? part.heightForWidth(width) : part.sizeHint().height();
}

int firstLineOf(const QWidget& part, int width) {
  if (const auto* row = dynamic_cast<const ArrangingWidget*>(&part)) return row->firstLineHeightAt(width);
  return heightAt(part, width);
}

}  // namespace

SplitRow::SplitRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent)
    : ArrangingWidget(parent), leading_(leading), trailing_(trailing), spacing_(spacing) {
  leading_->setParent(this);
  trailing_->setParent(this);
}

// A long name need not keep the trailing part off the line: past its first 160 pixels it elides.
// A leading part that wraps (chips) wants its whole width, or it would wrap beside the trailing.
int SplitRow::leadingWidthWanted() const {
  if (leading_->hasHeightForWidth()) return leading_->sizeHint().width();
  return std::min(leading_->sizeHint().width(), leading_->minimumSizeHint().width() + 160);
}

// The trailing part as wide as its widest: a search field of at most 200 pixels gets all 200.
int SplitRow::trailingWidthWanted() const {
  const int hint = trailing_->sizeHint().width();
  if (trailing_->layout() == nullptr) return hint;
  const int widest = trailing_->layout()->maximumSize().width();
  return widest >= QWIDGETSIZE_MAX / 2 ? hint : std::max(hint, widest);
}

// A trailing part that wraps needs only its widest widget's width; any other, all it wants.
int SplitRow::trailingWidthLeast() const {
  return trailing_->hasHeightForWidth() ? trailing_->minimumSizeHint().width() : trailingWidthWanted();
}

bool SplitRow::fitsOnOneLineAt(int width) const {
  return leadingWidthWanted() + spacing_ + trailingWidthLeast() <= width;
}

SplitRow::Places SplitRow::placesAt(int width) const {
  if (!fitsOnOneLineAt(width)) {
    const int leadingHeight = heightAt(*leading_, width);
    const int trailingWidth = std::min(width, trailingWidthLeast());
    return {QRect(0, 0, width, leadingHeight),
            QRect(width - trailingWidth, leadingHeight + spacing_, trailingWidth, heightAt(*trailing_, trailingWidth))};
  }
  // The trailing part takes what it wants of the room the leading part leaves.
  const int trailingWidth = std::min(trailingWidthWanted(), width - spacing_ - leadingWidthWanted());
  const int leadingWidth = width - spacing_ - trailingWidth;
  const int leadingLine = firstLineOf(*leading_, leadingWidth);
  const int trailingLine = firstLineOf(*trailing_, trailingWidth);
  const int line = std::max(leadingLine, trailingLine);
  return {QRect(0, (line - leadingLine) / 2, leadingWidth, heightAt(*leading_, leadingWidth)),
          QRect(width - trailingWidth, (line - trailingLine) / 2, trailingWidth, heightAt(*trailing_, trailingWidth))};
}

int SplitRow::heightForWidth(int width) const {
  const Places places = placesAt(width);
  return std::max(places.leading.bottom(), places.trailing.bottom()) + 1;
}

QSize SplitRow::sizeHint() const {
  return {leading_->sizeHint().width() + spacing_ + trailingWidthWanted(),
          std::max(leading_->sizeHint().height(), trailing_->sizeHint().height())};
}

QSize SplitRow::minimumSizeHint() const {
  return {std::max(leading_->minimumSizeHint().width(), trailing_->minimumSizeHint().width()),
          std::max(leading_->minimumSizeHint().height(), trailing_->minimumSizeHint().height())};
}

void SplitRow::arrange() {
  const Places places = placesAt(width());
  leading_->setGeometry(places.leading);
  trailing_->setGeometry(places.trailing);
}

// MARK: Banner

Banner::Banner(const QString& text, std::string_view symbol, Tint tint, std::optional<Action> action, QWidget* parent)
    : QWidget(parent), tint_(tint), text_(plainLabel(text, TextStyle::callout, this)) {
  setFont(views::font(TextStyle::callout));
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // As tall as its text at the width it is given. (Not Maximum: that caps it at its height for
  // its widest layout, and cuts the lines a narrow window wraps onto.)
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  if (action) {
    button_ = new QPushButton(action->title, this);
    button_->setFont(views::font(TextStyle::callout));
    button_->setAutoDefault(false);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button_, &QPushButton::clicked, this, [run = std::move(action->run)] {
      if (run) run();
    });
  }
  // Symbol, text and button share the text's first line: each is lowered to centre on it.
  const int lineHeight = QFontMetrics(text_->font()).height();
  const int lift = button_ ? std::max(0, (button_->sizeHint().height() - lineHeight) / 2) : 0;
  const int side = symbolSize(TextStyle::callout);
  auto* symbolView = new SymbolView(symbol, tint, side, this);
  auto* symbolColumn = new QVBoxLayout;
  symbolColumn->setSpacing(0);
  symbolColumn->addSpacing(std::max(0, lift + (lineHeight - side) / 2));
  symbolColumn->addWidget(symbolView);
  symbolColumn->addStretch(1);
  text_->setContentsMargins(0, lift, 0, 0);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, std::max(2, 8 - lift), 12, std::max(2, 8 - lift));
  // The stack's spacing of 10 also keeps the button more than 8 from the text.
  layout->setSpacing(10);
  layout->addLayout(symbolColumn);
  layout->addWidget(text_, 1, Qt::AlignTop);
  if (button_) {
    layout->addWidget(button_, 0, Qt::AlignTop);
  }
  setAccessibleName(text);
}

QString Banner::text() const { return text_->text(); }

void Banner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillRounded(painter, QRectF(rect()), 8, views::color(tint_, palette(), 0.1));
}

}  // namespace vx::views
