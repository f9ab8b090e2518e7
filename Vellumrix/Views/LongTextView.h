#pragma once
// A read-only view of a very long text (a memo of megabytes) in a box of bounded height that
// scrolls. The text is cut into slices of whole lines (a line longer than a slice is cut too, at
// a blank where one is near) and only the slices on screen are laid out, wrapping between words
// or inside one too long for a line; the others count with an estimated height until they are
// seen. So showing it costs about the same for 70 KiB as for 8 MiB, and no widget grows past
// what the window system can draw.

#include <QAbstractScrollArea>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace vx::views {

// A text with its slices; made off the window thread, shared read-only.
struct SlicedText {
  struct Range {
    qsizetype start = 0;
    qsizetype length = 0;  // the line breaks between its lines included, the one after it not
    qsizetype lines = 0;
  };

  QString text;
  // In text order, at most sliceLength characters each.
  std::vector<Range> slices;

  static constexpr qsizetype sliceLength = 2048;
  static std::shared_ptr<const SlicedText> make(QString text);
  QStringView slice(std::size_t i) const { return QStringView(text).mid(slices[i].start, slices[i].length); }
  // The slice as a text layout takes it: each line break a line separator.
  QString layoutText(std::size_t i) const;
};

class LongTextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LongTextView(QWidget* parent = nullptr);
  ~LongTextView() override;

  void setText(std::shared_ptr<const SlicedText> text);
  const std::shared_ptr<const SlicedText>& text() const { return text_; }
  // The selected text (all of it after Select All); empty without a selection.
  QString selectedText() const;
  void selectAll();
  void copy() const;

  // How many slices are laid out now: only those seen.
  int laidOutSlices() const;
  // At most this many lines high.
  static constexpr int visibleLines = 22;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Slice {
    std::unique_ptr<QTextLayout> layout;
    int height = 0;
  };

  void relayout();
  int estimatedHeight(qsizetype slice) const;
  void layOut(qsizetype slice);
  void updateOffsets();
  void updateScrollBar();
  qsizetype sliceAt(int y) const;
  // The text position under a point of the viewport.
  qsizetype positionAt(const QPoint& point);
  void dropFarLayouts(qsizetype first, qsizetype last);

  std::shared_ptr<const SlicedText> text_;
  std::vector<Slice> slices_;
  // Where each slice starts in the content, then the content's height.
  std::vector<int> offsets_;
  int layoutWidth_ = 0;
  int lineSpacing_ = 1;
  qreal averageCharacterWidth_ = 7;
  qsizetype anchor_ = -1;
  qsizetype cursor_ = -1;
};

}  // namespace vx::views
