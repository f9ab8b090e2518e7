/*
 * Turns tints and text styles into colours, fonts and ready-made labels and layouts. Accent and
 * label tints are read from a palette, the others from pairs of light and dark values chosen by
 * isDark(). setForeground() attaches a keeper object to a widget, which colours it again when the
 * application's palette or the widget's parent changes. The contrast functions blend translucent
 * colours onto their background before measuring, and focusFrameColor() chooses by that measure.
 */
#include "Vellumrix/Views/Look.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace vx::views {
namespace {

struct NamedColor {
  QRgb light;
  QRgb dark;
};

NamedColor namedColor(Tint tint) {
  switch (tint) {
    case Tint::indigo: return {qRgb(88, 86, 214), qRgb(94, 92, 230)};
    case Tint::teal: return {qRgb(48, 176, 199), qRgb(64, 200, 224)};
    case Tint::orange: return {qRgb(255, 149, 0), qRgb(255, 159, 10)};
    case Tint::gray: return {qRgb(142, 142, 147), qRgb(142, 142, 147)};
    case Tint::green: return {qRgb(52, 199, 89), qRgb(48, 209, 88)};
    default: return {};
  }
}

// The secondary and tertiary label colours are the text colour at these opacities.
qreal labelOpacity(Tint tint) {
  switch (tint) {
    case Tint::secondary: return 0.55;
    case Tint::tertiary: return 0.3;
    default: return 1.0;
  }
}

// Sizes in points relative to a 13-point body, the proportions of the system's text styles.
qreal relativeSize(TextStyle style) {
  // The style's numeric value is the index, so the order here must match the order of TextStyle.
  // 26 gives twice the body size.
  static constexpr std::array<qreal, 10> sizes = {26, 22, 17, 15, 13, 13, 12, 11, 10, 10};
  return sizes[static_cast<std::size_t>(style)] / 13.0;
}

// Keeps a widget's foreground in its tint when the palette changes (light and dark desktops).
class ForegroundKeeper : public QObject {
  Q_OBJECT

 public:
  // Being a child of the widget, the keeper is deleted with it.
  ForegroundKeeper(QWidget* widget, Tint tint, qreal opacity) : QObject(widget), tint_(tint), opacity_(opacity) {
    apply(widget);
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ParentChange) {
      apply(static_cast<QWidget*>(watched));
    }
    // False lets the widget handle the event as well.
    return false;
  }

 private:
  void apply(QWidget* widget) {
    QPalette palette = widget->palette();
    // Starts from the parent's palette, not the widget's own, which already holds the tinted
    // colour: a secondary label at 0.55 would fade to about 0.3 on the second pass.
    const QPalette base = widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      const QColor c = color(tint_, base, opacity_);
      palette.setColor(group, QPalette::WindowText, c);
      palette.setColor(group, QPalette::Text, c);
      palette.setColor(group, QPalette::ButtonText, c);
    }
    widget->setPalette(palette);
  }

  Tint tint_;
  qreal opacity_;
};

}  // namespace

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

// Multiplies three opacities: the colour's own, the label's and the caller's. Opaque text as
// secondary at opacity 0.5 ends at 0.275. The clamp keeps the alpha valid when the caller passes
// more than 1.
QColor color(Tint tint, const QPalette& palette, qreal opacity) {
  QColor c;
  switch (tint) {
    case Tint::accent: c = palette.color(QPalette::Active, QPalette::Highlight); break;
    case Tint::primary:
    case Tint::secondary:
    case Tint::tertiary: c = palette.color(QPalette::Active, QPalette::WindowText); break;
    default: {
      const NamedColor named = namedColor(tint);
      c = QColor(isDark(palette) ? named.dark : named.light);
    }
  }
  c.setAlphaF(std::clamp(c.alphaF() * labelOpacity(tint) * opacity, 0.0, 1.0));
  return c;
}

QColor color(Tint tint, qreal opacity) { return color(tint, QApplication::palette(), opacity); }

namespace {

// Blends ink onto a background taken as opaque; the result is opaque too.
QColor over(const QColor& ink, const QColor& background) {
  const qreal a = ink.alphaF();
  return QColor::fromRgbF(static_cast<float>(ink.redF() * a + background.redF() * (1 - a)),
                          static_cast<float>(ink.greenF() * a + background.greenF() * (1 - a)),
                          static_cast<float>(ink.blueF() * a + background.blueF() * (1 - a)));
}

// Relative luminance as WCAG defines it, 0 for black and 1 for white; the channels are made linear
// before they are weighted.
double luminance(const QColor& c) {
  auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

// From 1 for equal colours to 21 for black on white (1.05 / 0.05). A translucent background is
// first laid on white, since luminance() ignores alpha.
double contrastRatio(const QColor& ink, const QColor& background) {
  const QColor ground = over(background, Qt::white);
  const double a = luminance(over(ink, ground)), b = luminance(ground);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

SelectionLook selectionLook(const QPalette& palette, bool focused) {
  const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
  if (focused) return {active, palette.color(QPalette::Active, QPalette::HighlightedText)};
  const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
  // A palette whose inactive highlight equals the active one would not show the loss of focus, so
  // a grey is mixed instead: 18% text colour over the base, about 209 per channel for black on
  // white.
  if (inactive != active) return {inactive, palette.color(QPalette::Inactive, QPalette::HighlightedText)};
  QColor grey = palette.color(QPalette::Active, QPalette::Text);
  grey.setAlphaF(0.18f);
  return {over(grey, palette.color(QPalette::Active, QPalette::Base)), palette.color(QPalette::Active, QPalette::Text),
          true};
}

QColor focusFrameColor(const QPalette& palette, std::initializer_list<QColor> backgrounds) {
  // The worst ratio over the backgrounds counts, as the frame must stand out from each of them. 21
  // is the highest ratio possible, so it is a neutral start.
  auto least = [&](const QColor& ink) {
    double ratio = 21;
    for (const QColor& background : backgrounds) ratio = std::min(ratio, contrastRatio(ink, background));
    return ratio;
  };
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText, QPalette::Text}) {
    const QColor ink = palette.color(QPalette::Active, role);
    if (least(ink) >= focusFrameContrast) return ink;
  }
  // No palette colour has enough contrast, so the better of black and white is taken, black on a
  // tie.
  const QColor black(Qt::black), white(Qt::white);
  return least(black) >= least(white) ? black : white;
}

QFont font(TextStyle style, bool bold) {
  QFont f = QApplication::font();
  // A font set in pixels reports no positive point size; 10 stands in for it.
  const qreal body = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
  // The smallest styles stay readable on a desktop whose body text is already small.
  f.setPointSizeF(std::max(body * relativeSize(style), std::min(body, 8.0)));
  if (bold || style == TextStyle::headline) f.setWeight(QFont::DemiBold);
  return f;
}

// 1.1 times the line height, rounded: a height of 16 gives 18.
int symbolSize(TextStyle style) {
  const QFontMetricsF metrics(font(style));
  return std::max(10, static_cast<int>(metrics.height() * 1.1 + 0.5));
}

void setTextStyle(QWidget* widget, TextStyle style, bool bold) { widget->setFont(font(style, bold)); }

void setForeground(QWidget* widget, Tint tint, qreal opacity) {
  // An earlier keeper must go first, or both would recolour the widget at each palette change. The
  // search covers direct children only, so keepers of nested widgets are left alone.
  delete widget->findChild<ForegroundKeeper*>(QString(), Qt::FindDirectChildrenOnly);
  new ForegroundKeeper(widget, tint, opacity);
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  setForeground(line, Tint::tertiary);
  return line;
}

QVBoxLayout* detailHeaderLayout(QWidget* header) {
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);
  // Not Maximum: that caps the header at its height for its widest layout, and a banner that
  // wraps onto another line in a narrow window would be cut.
  header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  return layout;
}

// Plain format keeps text that looks like markup, such as a file name with angle brackets, from
// being rendered as rich text.
QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font(style));
  return label;
}

QLabel* wrappedLabel(const QString& text, TextStyle style, QWidget* parent) {
  QLabel* label = plainLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

QLabel* applicationIconLabel(int side, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setPixmap(QApplication::windowIcon().pixmap(side, side));
  icon->setFixedSize(side, side);
  // An icon may supply a pixmap smaller than asked for; scaling makes it fill the square.
  icon->setScaledContents(true);
  icon->setAccessibleName(QString());
  return icon;
}

// Puts the column into a holder centred both ways. The widget must not have a layout yet, as this
// one installs its own.
void centreColumn(QWidget* widget, QLayout* column, int maximumWidth) {
  auto* holder = new QWidget(widget);
  holder->setLayout(column);
  holder->setMaximumWidth(maximumWidth);
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // The stretch of 100 against 1 and 1 gives the holder nearly all the width until it reaches its
  // maximum; beyond that the side stretches share the rest equally.
  row->addWidget(holder, 100);
  row->addStretch(1);
  auto* outer = new QVBoxLayout(widget);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
}

// Escapes the text so that markup in it shows as written. Empty text is returned without the
// paragraph, because Qt shows no tooltip for an empty string.
QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return text;
  // Qt::mightBeRichText decides tooltips; <p style='white-space:pre'> keeps spaces as written.
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace vx::views

#include "Look.moc"
