#pragma once
// The small views every screen shares: a coloured capsule label (Chip), a tinted statistic card
// (StatCard) and a tinted notice line with an optional button (Banner). They show their texts
// exactly as given, as plain text, and read no model.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vellumrix/Views/Look.h"

class QLabel;
class QPushButton;

namespace vx::views {

class SymbolView;

// A capsule label: an optional symbol and one line of text, both in the chip's colour, on the
// colour at 14 % opacity. A long text is cut with an ellipsis, never wrapped.
class Chip : public QWidget {
  Q_OBJECT

 public:
  Chip(const QString& text, Tint color, std::optional<std::string_view> symbol = std::nullopt,
       QWidget* parent = nullptr);

  QString text() const { return text_; }
  Tint color() const { return color_; }
  std::string_view symbol() const { return symbol_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  Tint color_;
  std::string_view symbol_;
};

// A line of plain text that first shrinks down to `minimumScale` of its font to fit (1: not at
// all) and is then cut with an ellipsis; its height stays that of the full-size font.
class ShrinkingLabel : public QWidget {
  Q_OBJECT

 public:
  explicit ShrinkingLabel(const QString& text, qreal minimumScale = 1.0, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  // The point size the text is drawn at in the current width.
  qreal fittedPointSize() const;
  // Whether the text is cut at the current width even at the smallest size.
  bool isElided() const;

  qreal minimumScale() const { return minimumScale_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  qreal minimumScale_;
};

// A statistic: a title with its symbol, a large value and an optional control under it, on a
// rounded card tinted by `tint`. Read by assistive technology as one element.
class StatCard : public QWidget {
  Q_OBJECT

 public:
  // The card takes ownership of `accessory` (none: nothing under the value).
  StatCard(const QString& title, const QString& value, std::string_view symbol, Tint tint, QWidget* accessory = nullptr,
           QWidget* parent = nullptr);

  void setValue(const QString& value);
  void setTint(Tint tint);
  // Sizes the card for this value too, so that a value changing up to it never moves the cards.
  void reserveValue(const QString& widest);

  QString title() const { return title_; }
  QString value() const;
  Tint tint() const { return tint_; }
  QWidget* accessory() const { return accessory_; }
  ShrinkingLabel* valueLabel() const { return value_; }

  // A long value shrinks to this share of its size before it is cut.
  static constexpr qreal valueScale = 0.7;

  // The narrowest width that shows the title whole, the value at its smallest size uncut and the
  // accessory at its smallest.
  int comfortableWidth() const;
  // The width that shows everything at its own size: the value unshrunk, the accessory whole.
  int idealWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateAccessibleName();
  // The value's width at its own size: the widest of the value shown and the one reserved.
  int valueWidth() const;

  QString title_;
  QString reserved_;
  Tint tint_;
  QWidget* label_;
  ShrinkingLabel* value_;
  QWidget* accessory_;
};

// A widget that places its children itself, again whenever it is resized or a child's size
// hint changes, and whose height follows its width.
class ArrangingWidget : public QWidget {
 public:
  explicit ArrangingWidget(QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  // The height of its first line at a width, which a row beside it lines up with.
  virtual int firstLineHeightAt(int width) const { return heightForWidth(width); }

 protected:
  virtual void arrange() = 0;
  // Makes `child` one of the widgets placed here.
  void adopt(QWidget* child);
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
};

// Statistic cards side by side, each at least as wide as it needs to show everything at its own
// size; in a window too narrow for all of them on one line they wrap onto more lines rather than
// cut a title, a value or a card's control. Each line shares out its spare width: equally when
// that makes every card wide enough, else in proportion.
class StatRow : public ArrangingWidget {
  Q_OBJECT

 public:
  explicit StatRow(int spacing, QWidget* parent = nullptr);

  // The row takes ownership of the card.
  void addCard(StatCard* card);
  const std::vector<StatCard*>& cards() const { return cards_; }
  // Where each card stands at a width, in the row's coordinates.
  std::vector<QRect> placesAt(int width) const;

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int cardHeight() const;
  void arrange() override;

  int spacing_;
  std::vector<StatCard*> cards_;
};

// Small widgets (chips, a name) left to right at their own sizes, wrapping onto more lines in a
// narrow window rather than cutting one; only a widget longer than a whole line is cut to it.
// Hidden widgets take no place. Each line starts at the leading edge, or ends at the trailing
// edge (`Qt::AlignRight`), so that the first widget stands where it stood when later ones come
// and go.
class FlowRow : public ArrangingWidget {
  Q_OBJECT

 public:
  explicit FlowRow(int spacing, Qt::AlignmentFlag alignment = Qt::AlignLeft, QWidget* parent = nullptr);

  // The row takes ownership of the widget.
  void add(QWidget* widget);

  int heightForWidth(int width) const override;
  int firstLineHeightAt(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  // Where each widget stands at a width (hidden ones: a null rectangle), and each line's height.
  std::vector<QRect> placesAt(int width, std::vector<int>* lineHeights = nullptr) const;
  void arrange() override;

  int spacing_;
  Qt::AlignmentFlag alignment_;
  std::vector<QWidget*> items_;
};

// A leading part and a trailing part on one line, lined up on their first lines; in a window too
// narrow for both, the trailing part moves onto a second line at the right rather than push
// itself out of sight. A trailing part that wraps (a FlowRow) keeps its first widget on the
// leading part's line while that one fits there, and wraps the rest below it; on a line of its
// own it is no wider than its widest widget, so its first widget stands at the right edge whatever
// follows it.
class SplitRow : public ArrangingWidget {
  Q_OBJECT

 public:
  SplitRow(QWidget* leading, QWidget* trailing, int spacing, QWidget* parent = nullptr);

  // Whether both parts stand on one line at a width.
  bool fitsOnOneLineAt(int width) const;

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  struct Places {
    QRect leading, trailing;
  };
  Places placesAt(int width) const;
  int leadingWidthWanted() const;
  int trailingWidthWanted() const;
  int trailingWidthLeast() const;
  void arrange() override;

  QWidget* leading_;
  QWidget* trailing_;
  int spacing_;
};

// A notice: a tinted symbol, a text that wraps onto as many lines as it needs and, with an
// action, a small button on the text's first line. Pressing the button runs the action at once.
class Banner : public QWidget {
  Q_OBJECT

 public:
  struct Action {
    QString title;
    std::function<void()> run;
  };

  Banner(const QString& text, std::string_view symbol, Tint tint, std::optional<Action> action = std::nullopt,
         QWidget* parent = nullptr);

  QString text() const;
  Tint tint() const { return tint_; }
  // None without an action.
  QPushButton* button() const { return button_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tint tint_;
  QLabel* text_;
  QPushButton* button_ = nullptr;
};

}  // namespace vx::views
