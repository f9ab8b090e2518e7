#pragma once
// The look every view shares: semantic colours shaded only by opacity, text styles scaled from the
// desktop's font, and labels that show what they are given as plain text.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <initializer_list>

class QFrame;
class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;

namespace vx::views {

// Semantic colours. The label colours follow the palette's text colour; the others are the
// system's named colours in a light and a dark variant, chosen by the window colour.
enum class Tint { accent, primary, secondary, tertiary, indigo, teal, orange, gray, green };

QColor color(Tint tint, const QPalette& palette, qreal opacity = 1.0);
// The application palette's variant.
QColor color(Tint tint, qreal opacity = 1.0);
bool isDark(const QPalette& palette);

// The contrast ratio of two colours as the web's accessibility guidelines compute it, from 1 (the
// same) to 21 (black on white); a translucent ink counts as laid over the background.
double contrastRatio(const QColor& ink, const QColor& background);

// A selected row of a list or grid: in the palette's selection colours while the view has the
// keyboard focus; without it muted (the palette's inactive selection where the desktop gives one
// of its own, else a grey under the row's own colours), so that the focus can be seen.
struct SelectionLook {
  QColor fill;
  QColor ink;
  // The row keeps its texts' and symbols' own colours.
  bool muted = false;
};
SelectionLook selectionLook(const QPalette& palette, bool focused);

// The frame around the focused item: the palette's selection colour, its text or the text colour,
// the first that stands out at least focusFrameContrast against every background given, else
// black or white.
QColor focusFrameColor(const QPalette& palette, std::initializer_list<QColor> backgrounds);
inline constexpr double focusFrameContrast = 3.0;
inline constexpr int focusFrameWidth = 2;

// Text styles, largest first; body is the desktop's own font.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption };

QFont font(TextStyle style, bool bold = false);
// The side of a symbol that sits beside text of this style.
int symbolSize(TextStyle style);

void setTextStyle(QWidget* widget, TextStyle style, bool bold = false);
// The widget's text (and symbols drawn with the palette's text colour) in a colour; a label
// colour keeps following the palette when it changes.
void setForeground(QWidget* widget, Tint tint, qreal opacity = 1.0);

// A label for text that may come from a file, a feed or the user: plain text, never rich text.
QLabel* plainLabel(const QString& text, TextStyle style = TextStyle::body, QWidget* parent = nullptr);
// The same, wrapping onto as many lines as it needs.
QLabel* wrappedLabel(const QString& text, TextStyle style = TextStyle::body, QWidget* parent = nullptr);
// The program's icon (the application's window icon) at side × side, hidden from assistive technology.
QLabel* applicationIconLabel(int side, QWidget* parent = nullptr);

// Lays `column` out in the middle of `widget`, at most `maximumWidth` wide: wrapped labels in it
// get the height their lines need.
void centreColumn(QWidget* widget, QLayout* column, int maximumWidth);

// A row or column of a view's layout with no margins of its own.
template <typename Layout>
Layout* stack(QWidget* host, int spacing) {
  auto* layout = new Layout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// The thin line between a view's header and its content.
QFrame* divider(QWidget* parent);

// The layout of the header atop a file's detail: rows 10 apart, 14 from every edge. The header
// is as tall as its rows need at its width, wrapped banners included.
QVBoxLayout* detailHeaderLayout(QWidget* header);

// Tooltips are rich text whenever Qt thinks they look like markup: escape what comes from outside.
QString plainToolTip(const QString& text);

}  // namespace vx::views
