/*
 * Sizes and paints a filled button by hand instead of leaving it to the style. sizeHint and
 * paintEvent share the same metrics, symbol side and focus ring margin, so a change to one must be
 * matched in the other, or the text is elided or sits in surplus space.
 */
#include "Vellumrix/Views/ProminentButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Symbols.h"

namespace vx::views {
namespace {

constexpr int focusRing = 3;  // kept around the fill for the keyboard focus ring
constexpr int symbolSpacing = 6;

struct Metrics {
  int paddingX;
  int paddingY;
  qreal radius;
};

Metrics metrics(ProminentButton::ControlSize size) {
  return size == ProminentButton::ControlSize::large ? Metrics{18, 8, 8} : Metrics{12, 4, 6};
}

}  // namespace

// The symbol name is kept as a view, not a copy, so its characters must outlive the button. A
// missing symbol becomes an empty view, which symbolSide() turns into 0.
ProminentButton::ProminentButton(const QString& text, std::optional<std::string_view> symbol, ControlSize size,
                                 QWidget* parent)
    : QPushButton(text, parent), symbol_(symbol.value_or(std::string_view())), size_(size) {
  setFont(views::font(size == ControlSize::large ? TextStyle::headline : TextStyle::body, true));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
}

int ProminentButton::symbolSide() const {
  return symbol_.empty() ? 0 : static_cast<int>(std::lround(QFontMetricsF(font()).height()));
}

// A regular button without a symbol whose text measures 40 by 16 gets 40 + 2 * 12 + 2 * 3 = 70 by
// 16 + 2 * 4 + 2 * 3 = 30. Fractions round up so that the text isn't elided at its own preferred
// width.
QSize ProminentButton::sizeHint() const {
  const Metrics m = metrics(size_);
  const QFontMetricsF text(font());
  int width = static_cast<int>(std::ceil(text.horizontalAdvance(this->text()))) + 2 * m.paddingX;
  if (!symbol_.empty()) width += symbolSide() + symbolSpacing;
  const int height = static_cast<int>(std::ceil(text.height())) + 2 * m.paddingY;
  return {width + 2 * focusRing, height + 2 * focusRing};
}

void ProminentButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Metrics m = metrics(size_);
  const QRectF fill = QRectF(rect()).adjusted(focusRing, focusRing, -focusRing, -focusRing);

  QColor background = color(Tint::accent, palette());
  if (isDown())
    background = background.darker(118);
  else if (underMouse())
    background = background.lighter(106);
  QColor foreground = palette().color(QPalette::Active, QPalette::HighlightedText);
  if (!isEnabled()) {
    background.setAlphaF(background.alphaF() * 0.4);
    foreground.setAlphaF(0.7);
  }
  // The ring shows where the keyboard is, not after every click.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    painter.setPen(QPen(color(Tint::accent, palette(), 0.45), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred 1.5 outside the fill, so the ring covers 0.5 to 2.5 and stays
    // within the margin of 3.
    painter.drawRoundedRect(fill.adjusted(-1.5, -1.5, 1.5, 1.5), m.radius + 1.5, m.radius + 1.5);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(fill, m.radius, m.radius);

  // Symbol and text centred together.
  const QFontMetricsF textMetrics(font());
  const int side = symbolSide();
  const qreal textWidth = textMetrics.horizontalAdvance(text());
  const qreal contentWidth = textWidth + (side > 0 ? side + symbolSpacing : 0);
  // Content too wide for the button counts as just the width between the paddings, so it starts at
  // the left padding and the text loses its end.
  qreal x = fill.center().x() - std::min(contentWidth, fill.width() - 2 * m.paddingX) / 2;
  if (side > 0) {
    paintSymbol(painter, QRectF(x, fill.center().y() - side / 2.0, side, side), symbol_, foreground);
    x += side + symbolSpacing;
  }
  painter.setPen(foreground);
  painter.setFont(font());
  // The text gets what is left up to the right padding, after the symbol if there is one.
  const QRectF textRect(x, fill.top(), fill.right() - m.paddingX - x, fill.height());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   textMetrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}

}  // namespace vx::views
