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

StatCard::StatCard(const QString& title, const QString& value, std::string_view symbol, Tint tint, QWidget* accessory,
                   QWidget* parent)
    : QWidget(parent),
      title_(title),
      tint_(tint),
      value_(new ShrinkingLabel(value, valueScale, this)),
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

QString StatCard::value() const { return value_->text(); }

void StatCard::setValue(const QString& value) {
  value_->setText(value);
  updateAccessibleName();
}

void StatCard::setTint(Tint tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

int StatCard::comfortableWidth() const {
  const QMargins margins = layout()->contentsMargins();
  const int value = static_cast<int>(std::ceil(value_->sizeHint().width() * valueScale));
  return margins.left() + margins.right() + std::max(label_->sizeHint().width(), value);
}

void StatCard::updateAccessibleName() { setAccessibleName(title_ + QStringLiteral(", ") + value_->text()); }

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
  card->setParent(this);
  cards_.push_back(card);
  card->show();
  updateGeometry();
}

int StatRow::columnsAt(int width) const {
  int comfortable = 0;
  for (const StatCard* card : cards_) comfortable = std::max(comfortable, card->comfortableWidth());
  int columns = std::max<int>(1, static_cast<int>(cards_.size()));
  while (columns > 1 && columns * comfortable + (columns - 1) * spacing_ > width) --columns;
  return columns;
}

int StatRow::cardHeight() const {
  int height = 0;
  for (const StatCard* card : cards_) height = std::max(height, card->sizeHint().height());
  return height;
}

int StatRow::heightForWidth(int width) const {
  if (cards_.empty()) return 0;
  const int columns = columnsAt(width);
  const int rows = (static_cast<int>(cards_.size()) + columns - 1) / columns;
  return rows * cardHeight() + (rows - 1) * spacing_;
}

QSize StatRow::sizeHint() const {
  int width = 0;
  for (const StatCard* card : cards_) width += card->sizeHint().width();
  width += std::max<int>(0, static_cast<int>(cards_.size()) - 1) * spacing_;
  return {width, cardHeight()};
}

QSize StatRow::minimumSizeHint() const {
  int width = 0;
  for (const StatCard* card : cards_) width = std::max(width, card->minimumSizeHint().width());
  return {width, cardHeight()};
}

void StatRow::arrange() {
  if (cards_.empty()) return;
  const int columns = columnsAt(width());
  const int cardWidth = (width() - (columns - 1) * spacing_) / columns;
  const int height = cardHeight();
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    const int row = static_cast<int>(i) / columns;
    const int column = static_cast<int>(i) % columns;
    cards_[i]->setGeometry(column * (cardWidth + spacing_), row * (height + spacing_), cardWidth, height);
  }
}

// MARK: Split row

SplitRow::SplitRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent)
    : ArrangingWidget(parent), leading_(leading), trailing_(trailing), spacing_(spacing) {
  leading_->setParent(this);
  trailing_->setParent(this);
}

// A long name need not keep the trailing part off the line: past its first 160 pixels it elides.
int SplitRow::leadingWidthWanted() const {
  return std::min(leading_->sizeHint().width(), leading_->minimumSizeHint().width() + 160);
}

// The trailing part as wide as its widest: a search field of at most 200 pixels gets all 200.
int SplitRow::trailingWidthWanted() const {
  const int hint = trailing_->sizeHint().width();
  if (trailing_->layout() == nullptr) return hint;
  const int widest = trailing_->layout()->maximumSize().width();
  return widest >= QWIDGETSIZE_MAX / 2 ? hint : std::max(hint, widest);
}

bool SplitRow::fitsOnOneLineAt(int width) const {
  return leadingWidthWanted() + spacing_ + trailingWidthWanted() <= width;
}

int SplitRow::heightForWidth(int width) const {
  const int leading = leading_->sizeHint().height();
  const int trailing = trailing_->sizeHint().height();
  return fitsOnOneLineAt(width) ? std::max(leading, trailing) : leading + spacing_ + trailing;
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
  const int w = width();
  const QSize trailing(std::min(w, trailingWidthWanted()), trailing_->sizeHint().height());
  const int leadingHeight = leading_->sizeHint().height();
  if (fitsOnOneLineAt(w)) {
    const int line = std::max(leadingHeight, trailing.height());
    leading_->setGeometry(0, (line - leadingHeight) / 2, w - spacing_ - trailing.width(), leadingHeight);
    trailing_->setGeometry(w - trailing.width(), (line - trailing.height()) / 2, trailing.width(), trailing.height());
  } else {
    leading_->setGeometry(0, 0, w, leadingHeight);
    trailing_->setGeometry(w - trailing.width(), leadingHeight + spacing_, trailing.width(), trailing.height());
  }
}

// MARK: Banner

Banner::Banner(const QString& text, std::string_view symbol, Tint tint, std::optional<Action> action, QWidget* parent)
    : QWidget(parent), tint_(tint), text_(plainLabel(text, TextStyle::callout, this)) {
  setFont(views::font(TextStyle::callout));
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Only as tall as its text at the width it is given.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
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
