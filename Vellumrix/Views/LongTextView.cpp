/*
 * Cuts a long text into slices and shows it in a scrolling box, laying out just the slices that
 * are drawn or hit by the mouse. SlicedText::make() fixes the slices once; relayout() gives each
 * an estimated height for the current width and font, and updateOffsets() sums the heights into
 * offsets_, which painting, scrolling and hit-testing share. Painting swaps estimates for true
 * heights, then corrects the offsets and the scroll bar. The selection is two positions in the
 * whole text, so it does not depend on which layouts exist.
 */
#include "Vellumrix/Views/LongTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Vellumrix/Model/Localization.h"

namespace vx::views {
namespace {

constexpr int margin = 6;
// Laid-out slices kept beyond those on screen before the far ones are dropped.
constexpr int keptLayouts = 256;
// A long paragraph is cut after a blank found this close to the slice's end, else anywhere.
constexpr qsizetype blankSearch = 256;

// make() splits at these characters and layoutText() replaces them, so both must use the same
// test.
bool isLineBreak(QChar c) {
  switch (c.unicode()) {
    case '\n':
    case '\r':
    case 0x0B:
    case 0x0C:
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
  }
}

}  // namespace

// MARK: SlicedText

std::shared_ptr<const SlicedText> SlicedText::make(QString text) {
  auto sliced = std::make_shared<SlicedText>();
  sliced->text = std::move(text);
  const QString& t = sliced->text;
  std::vector<Range>& slices = sliced->slices;
  Range open;
  // A line count of 0 marks that no slice is open, so flushing before the first line adds nothing.
  auto flush = [&] {
    if (open.lines > 0) slices.push_back(open);
    open = Range();
  };
  // The line [from, to): joins the open slice while it fits, else starts the next one; a line
  // longer than a slice is cut, after a blank near the cut where there is one.
  auto addLine = [&](qsizetype from, qsizetype to) {
    // Measured from the open slice's start, so the breaks between its lines count too: after a
    // slice from 0 to 2000, a line from 2001 to 2048 joins it, while one ending at 2049 starts the
    // next.
    if (open.lines > 0 && to - open.start <= sliceLength) {
      open.length = to - open.start;
      ++open.lines;
      return;
    }
    flush();
    // 5000 characters without a blank give slices of 2048 and 2048 and a rest of 904. Where a
    // blank is found, it stays at the end of the earlier slice.
    while (to - from > sliceLength) {
      qsizetype cut = from + sliceLength;
      for (qsizetype i = cut; i > cut - blankSearch; --i) {
        if (t[i - 1] == QLatin1Char(' ')) {
          cut = i;
          break;
        }
      }
      // A cut inside a surrogate pair would leave half a character in each slice, so the whole
      // pair moves to the next one.
      if (t[cut - 1].isHighSurrogate()) --cut;
      slices.push_back({from, cut - from, 1});
      from = cut;
    }
    // The rest stays open, so short lines after it can still join.
    open = {from, to - from, 1};
  };
  qsizetype start = 0;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (!isLineBreak(t[i])) continue;
    addLine(start, i);
    // Steps over the line feed, so that CR LF ends one line and not two.
    if (t[i] == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  // What follows the last break counts as a line even when empty: an empty text gives one slice of
  // length 0.
  addLine(start, t.size());
  flush();
  return sliced;
}

QString SlicedText::layoutText(std::size_t i) const {
  QString shown = slice(i).toString();
  // One character for one: positions in the slice stay positions in the text.
  for (qsizetype at = 0; at < shown.size(); ++at) {
    if (!isLineBreak(shown[at])) continue;
    const bool pair = shown[at] == QLatin1Char('\r') && at + 1 < shown.size() && shown[at + 1] == QLatin1Char('\n');
    shown[at] = QChar::LineSeparator;
    if (pair) shown[++at] = QChar(0x200B);  // the line feed of CR LF: zero width, at the next line's start
  }
  return shown;
}

// MARK: LongTextView

LongTextView::LongTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::StyledPanel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  viewport()->setCursor(Qt::IBeamCursor);
  // With a fixed vertical policy the height comes from sizeHint(), which is why setText() calls
  // updateGeometry().
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

LongTextView::~LongTextView() = default;

void LongTextView::setText(std::shared_ptr<const SlicedText> text) {
  text_ = std::move(text);
  // Positions in the old text mean nothing in the new one; -1 stands for no selection.
  anchor_ = cursor_ = -1;
  layoutWidth_ = 0;
  relayout();
  verticalScrollBar()->setValue(0);
  updateGeometry();
}

// Starts over for the current width and font, as both decide where lines wrap: the layouts go and
// the heights are estimates again. The order matters: estimates need the measures, offsets the
// heights, and the scroll bar the offsets. A null text leaves no slices.
void LongTextView::relayout() {
  // At least 1, because estimatedHeight() divides by it.
  layoutWidth_ = std::max(1, viewport()->width() - 2 * margin);
  lineSpacing_ = QFontMetrics(font()).lineSpacing();
  averageCharacterWidth_ = std::max<qreal>(1, QFontMetricsF(font()).averageCharWidth());
  slices_.clear();
  slices_.resize(text_ ? text_->slices.size() : 0);
  for (std::size_t i = 0; i < slices_.size(); ++i) slices_[i].height = estimatedHeight(static_cast<qsizetype>(i));
  updateOffsets();
  updateScrollBar();
  viewport()->update();
}

// The larger of two line counts: 2048 characters of 7 pixels in a width of 700 fill 20.48 lines,
// so 21, but a slice of 30 short lines counts as 30.
int LongTextView::estimatedHeight(qsizetype slice) const {
  const SlicedText::Range& range = text_->slices[static_cast<std::size_t>(slice)];
  const qreal wrapped = std::ceil(static_cast<qreal>(range.length) * averageCharacterWidth_ / layoutWidth_);
  return std::max(static_cast<int>(range.lines), static_cast<int>(wrapped)) * lineSpacing_;
}

void LongTextView::layOut(qsizetype index) {
  Slice& slice = slices_[static_cast<std::size_t>(index)];
  if (slice.layout) return;
  slice.layout = std::make_unique<QTextLayout>(text_->layoutText(static_cast<std::size_t>(index)), font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  slice.layout->setTextOption(option);
  slice.layout->setCacheEnabled(true);
  qreal y = 0;
  slice.layout->beginLayout();
  // Each line gets its width before the next is created, since the width decides where the next
  // one begins.
  for (QTextLine line = slice.layout->createLine(); line.isValid(); line = slice.layout->createLine()) {
    line.setLineWidth(layoutWidth_);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  slice.layout->endLayout();
  slice.height = std::max(lineSpacing_, static_cast<int>(std::ceil(y)));
}

void LongTextView::updateOffsets() {
  offsets_.assign(slices_.size() + 1, 0);
  for (std::size_t i = 0; i < slices_.size(); ++i) offsets_[i + 1] = offsets_[i] + slices_[i].height;
}

void LongTextView::updateScrollBar() {
  const int content = offsets_.empty() ? 0 : offsets_.back() + 2 * margin;
  QScrollBar& bar = *verticalScrollBar();
  bar.setRange(0, std::max(0, content - viewport()->height()));
  bar.setPageStep(viewport()->height());
  bar.setSingleStep(QFontMetrics(font()).lineSpacing());
}

// Finds the last slice that starts at or above y. With offsets 0, 100 and 250, y = 100 gives slice
// 1; y = 300 lands on the end entry and is clamped back to 1, and a negative y to 0.
qsizetype LongTextView::sliceAt(int y) const {
  if (slices_.empty()) return -1;
  const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), y);
  const auto index = static_cast<qsizetype>(it - offsets_.begin()) - 1;
  return std::clamp<qsizetype>(index, 0, static_cast<qsizetype>(slices_.size()) - 1);
}

int LongTextView::laidOutSlices() const {
  return static_cast<int>(
      std::count_if(slices_.begin(), slices_.end(), [](const Slice& s) { return s.layout != nullptr; }));
}

// Frees nothing until more than 256 slices are laid out, then those over 64 slices away from the
// given range. A freed slice keeps its measured height, so the offsets stay right.
void LongTextView::dropFarLayouts(qsizetype first, qsizetype last) {
  if (laidOutSlices() <= keptLayouts) return;
  for (qsizetype i = 0; i < static_cast<qsizetype>(slices_.size()); ++i) {
    if (i < first - keptLayouts / 4 || i > last + keptLayouts / 4) slices_[static_cast<std::size_t>(i)].layout.reset();
  }
}

void LongTextView::paintEvent(QPaintEvent*) {
  if (!text_ || slices_.empty()) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const int top = verticalScrollBar()->value();
  const int bottom = top + viewport()->height();
  const qsizetype first = sliceAt(std::max(0, top - margin));
  bool heightsChanged = false;
  qsizetype i = first;
  // y advances by the heights just measured, not by offsets_, which may still hold estimates;
  // otherwise slices could overlap or leave gaps.
  for (int y = offsets_[static_cast<std::size_t>(first)]; i < static_cast<qsizetype>(slices_.size()) && y < bottom;
       ++i) {
    Slice& slice = slices_[static_cast<std::size_t>(i)];
    const int before = slice.height;
    layOut(i);
    heightsChanged |= slice.height != before;
    QList<QTextLayout::FormatRange> selection;
    const qsizetype from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
    const SlicedText::Range& range = text_->slices[static_cast<std::size_t>(i)];
    // Cuts the selection to this slice and makes it relative: 2000 to 2100 in a slice starting at
    // 2049 becomes start 0, length 51.
    if (from < to && from < range.start + range.length && to > range.start) {
      QTextLayout::FormatRange selected;
      selected.start = static_cast<int>(std::max(from, range.start) - range.start);
      selected.length = static_cast<int>(std::min(to, range.start + range.length) - range.start) - selected.start;
      selected.format.setBackground(palette().brush(QPalette::Highlight));
      selected.format.setForeground(palette().brush(QPalette::HighlightedText));
      selection.append(selected);
    }
    slice.layout->draw(&painter, QPointF(margin, margin + y - top), selection);
    y += slice.height;
  }
  dropFarLayouts(first, i);
  if (heightsChanged) {
    // The slices seen now have their true heights; those above kept theirs, so the top stays.
    updateOffsets();
    // Queued, so that the scroll range changes after this paint event and not in the middle of it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          updateScrollBar();
          viewport()->update();
        },
        Qt::QueuedConnection);
  }
}

void LongTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Wrapping depends on the width, so a change of height alone keeps the layouts.
  if (text_ && viewport()->width() - 2 * margin != layoutWidth_) {
    relayout();
  } else {
    updateScrollBar();
  }
}

void LongTextView::scrollContentsBy(int, int) { viewport()->update(); }

void LongTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (text_ && event->type() == QEvent::FontChange) relayout();
}

// The slice is laid out first, because an estimate has no lines to search. A point below the last
// line falls to that line. The column can be added to the slice's start since layoutText() keeps
// one character for one.
qsizetype LongTextView::positionAt(const QPoint& point) {
  if (!text_ || slices_.empty()) return -1;
  const int y = point.y() + verticalScrollBar()->value() - margin;
  const qsizetype index = sliceAt(y);
  layOut(index);
  const QTextLayout& layout = *slices_[static_cast<std::size_t>(index)].layout;
  const qreal inside = y - offsets_[static_cast<std::size_t>(index)];
  int column = 0;
  for (int l = 0; l < layout.lineCount(); ++l) {
    const QTextLine line = layout.lineAt(l);
    if (inside < line.y() + line.height() || l + 1 == layout.lineCount()) {
      column = line.xToCursor(point.x() - margin);
      break;
    }
  }
  return text_->slices[static_cast<std::size_t>(index)].start + column;
}

void LongTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  anchor_ = cursor_ = positionAt(event->position().toPoint());
  viewport()->update();
}

void LongTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0) return;
  cursor_ = positionAt(event->position().toPoint());
  viewport()->update();
}

// Reads the original text, so a copy has its own line breaks and not the separators used for
// layout.
QString LongTextView::selectedText() const {
  if (!text_ || anchor_ < 0 || anchor_ == cursor_) return {};
  const qsizetype from = std::min(anchor_, cursor_);
  return text_->text.mid(from, std::max(anchor_, cursor_) - from);
}

void LongTextView::selectAll() {
  if (!text_) return;
  anchor_ = 0;
  cursor_ = text_->text.size();
  viewport()->update();
}

void LongTextView::copy() const {
  const QString selected = selectedText();
  if (!selected.isEmpty()) QApplication::clipboard()->setText(selected);
}

void LongTextView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) return copy();
  if (event == QKeySequence::SelectAll) return selectAll();
  QAbstractScrollArea::keyPressEvent(event);
}

void LongTextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QString::fromStdString(localized("Copy")), [this] { copy(); });
  copyAction->setEnabled(!selectedText().isEmpty());
  menu.addAction(QString::fromStdString(localized("Select All")), [this] { selectAll(); });
  menu.exec(event->globalPos());
}

// Asks for 22 lines until the first relayout() has filled offsets_; from then on a shorter text
// gets a lower box.
QSize LongTextView::sizeHint() const {
  const int lines = QFontMetrics(font()).lineSpacing() * visibleLines;
  const int content = offsets_.empty() ? lines : std::min(lines, offsets_.back());
  return {200, content + 2 * margin + 2 * frameWidth()};
}

QSize LongTextView::minimumSizeHint() const { return {80, sizeHint().height()}; }

}  // namespace vx::views
