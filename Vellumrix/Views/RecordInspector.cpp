/*
 * Shows the record selected in a grid and lays out the column that holds it. A selection change
 * starts a background read through readRecord, whose values are posted back to showRecord on the
 * main thread. Values match field rows by index, so rebuildFields has to run for a new grid before
 * its first record arrives. InspectorColumn keeps a bound flag and the inspector's visibility in
 * step: apply() follows the flag, and dragging the column shut clears it.
 */
#include "Vellumrix/Views/RecordInspector.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/DetailColumn.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Parts.h"

namespace vx::views {
namespace {

const QString nullText = QStringLiteral("—");

}  // namespace

// MARK: WrappingText

WrappingText::WrappingText(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setAcceptDrops(false);
  viewport()->setAcceptDrops(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  document()->setDocumentMargin(0);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrappingText::setText(const QString& text) {
  // Setting the same text again would lose the user's selection and cursor for nothing.
  if (text == toPlainText()) return;
  setPlainText(text);
  updateGeometry();
}

// Lays the document out at the asked width and measures it. This is exact because the frame,
// scroll bars and document margin are all switched off, which leaves the whole width to the text.
// The height rounds up so that the last line isn't cut.
int WrappingText::heightForWidth(int width) const {
  QTextDocument& doc = *document();
  if (doc.textWidth() != width) doc.setTextWidth(width);
  return static_cast<int>(std::ceil(doc.size().height()));
}

QSize WrappingText::sizeHint() const { return {120, heightForWidth(std::max(1, width()))}; }

QSize WrappingText::minimumSizeHint() const { return {40, QFontMetrics(font()).height()}; }

void WrappingText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  // A new width can change the number of lines. The layout is asked again only while the height
  // doesn't fit, so this settles once it does.
  if (heightForWidth(width()) != height()) updateGeometry();
}

void WrappingText::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) selectAll();
}

void WrappingText::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // A menu or another window leaves it as it was.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  setTextCursor(cursor);
}

// MARK: RecordInspector

struct RecordInspector::FieldRow {
  // Parent of the row's other widgets, so deleting the box deletes them too.
  QWidget* box;
  QLabel* name;
  WrappingText* value;
  // Null until the field first has a long value, then kept for later ones.
  LongTextView* longValue = nullptr;
  // The state the value's colour was last set for, so showRecord changes the colour only when it
  // differs.
  bool isNull = false;
};

RecordInspector::RecordInspector(std::shared_ptr<Executor> executor, QWidget* parent)
    : QWidget(parent),
      executor_(std::move(executor)),
      alive_(std::make_shared<RecordInspector*>(this)),
      pages_(new QStackedLayout(this)),
      empty_(new ContentUnavailableView("sidebar.right", QString::fromStdString(localized("No Record Selected")),
                                        QString::fromStdString(localized("Choose a row to see every field in full.")),
                                        this)),
      scroll_(new QScrollArea(this)),
      content_(new QWidget),
      fieldsLayout_(new QVBoxLayout(content_)),
      title_(plainLabel(QString(), TextStyle::headline, content_)),
      deletedChip_(new Chip(QString::fromStdString(localized("Deleted")), Tint::orange, std::nullopt, content_)) {
  fieldsLayout_->setContentsMargins(14, 14, 14, 14);
  fieldsLayout_->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(title_);
  titleRow->addWidget(deletedChip_);
  titleRow->addStretch(1);
  fieldsLayout_->addLayout(titleRow);
  fieldsLayout_->addStretch(1);
  deletedChip_->hide();

  scroll_->setWidget(content_);
  scroll_->setWidgetResizable(true);
  // Tab goes from value to value; a stop on the scroll area itself would say nothing.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  pages_->addWidget(empty_);
  pages_->addWidget(scroll_);
  pages_->setCurrentWidget(empty_);
}

// Clears the shared pointer's target, so a result posted earlier finds no inspector to call. Both
// this and the check in the posted task belong on the main thread, so neither can come in the
// middle of the other.
RecordInspector::~RecordInspector() { *alive_ = nullptr; }

void RecordInspector::setGrid(std::shared_ptr<GridState> grid, DeletedTest isDeleted) {
  // Taken even when the grid is the same, so a caller can change the test alone. It then applies
  // from the next record shown.
  isDeleted_ = std::move(isDeleted);
  if (grid == grid_) return;
  grid_ = std::move(grid);
  selectionSubscription_ =
      grid_ ? grid_->observe(GridState::Property::selection, [this] { selectionChanged(); }) : Subscription();
  // The rows must match the new grid's columns before its selection is read. The
  // selectionChanged() call that follows also makes reads of the former grid outdated.
  rebuildFields();
  selectionChanged();
}

void RecordInspector::rebuildFields() {
  for (auto& field : fields_) delete field->box;
  fields_.clear();
  if (!grid_) return;
  // Item 0 of the layout is the title row and the last is the stretch. Rows go in from 1 on, which
  // keeps them in column order between the two.
  int at = 1;
  for (const ColumnInfo& column : grid_->table().columns()) {
    auto row = std::make_unique<FieldRow>();
    row->box = new QWidget(content_);
    auto* layout = new QVBoxLayout(row->box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    row->name = plainLabel(QString::fromStdString(column.name), TextStyle::caption, row->box);
    row->name->setWordWrap(true);
    setForeground(row->name, Tint::secondary);
    row->value = new WrappingText(row->box);
    // A reader tabbing through the record hears each value with its field's name.
    row->value->setAccessibleName(row->name->text());
    layout->addWidget(row->name);
    layout->addWidget(row->value);
    fieldsLayout_->insertWidget(at++, row->box);
    fields_.push_back(std::move(row));
  }
}

void RecordInspector::selectionChanged() {
  // Counted up before the selection is checked, so that clearing the selection also drops a read
  // in flight. Otherwise its late result would bring the record page back.
  const std::int64_t generation = ++generation_;
  const std::optional<std::int64_t> selected = grid_ ? grid_->selection() : std::nullopt;
  if (!selected) {
    pages_->setCurrentWidget(empty_);
    return;
  }
  // The read shares ownership of the table, so the table stays alive if the grid is replaced
  // meanwhile. The background task uses only its captures and the static readRecord, never the
  // inspector itself.
  std::shared_ptr<const RecordTable> table = grid_->sharedTable();
  const std::int64_t record = *selected;
  std::weak_ptr<RecordInspector*> alive = alive_;
  std::shared_ptr<Executor> executor = executor_;
  executor_->runInBackground([executor, alive, table, record, generation] {
    std::vector<FieldValue> values = readRecord(*table, record);
    executor->postToMain([alive, record, generation, values = std::move(values)]() mutable {
      const auto inspector = alive.lock();
      if (inspector && *inspector) (*inspector)->showRecord(generation, record, std::move(values));
    });
  });
}

std::vector<RecordInspector::FieldValue> RecordInspector::readRecord(const RecordTable& table, std::int64_t record) {
  std::vector<FieldValue> values;
  // The selection may lie outside the table. No values come back then, and showRecord leaves each
  // field blank.
  if (record < 0 || record >= table.rowCount()) return values;
  try {
    CellValue cell;
    const auto columns = static_cast<std::int64_t>(table.columns().size());
    values.reserve(static_cast<std::size_t>(columns));
    for (std::int64_t column = 0; column < columns; ++column) {
      table.cellInto(record, column, cell);
      // Added before the text is made: if that throws, this field stays blank and the values
      // before it are kept.
      FieldValue& value = values.emplace_back();
      if (cell.isNull()) {
        value.isNull = true;
        continue;
      }
      const std::string text = displayText(cell, false);
      QString shown = QString::fromStdString(text);
      // Counts UTF-8 bytes, not characters, and the limit itself is still short: 65536 bytes go to
      // the plain text, 65537 to the long box. The slicing happens here to keep that work off the
      // main thread.
      if (text.size() > longValueBytes) {
        value.longText = SlicedText::make(std::move(shown));
      } else {
        value.text = std::move(shown);
      }
    }
  } catch (const std::exception&) {
    // Out of memory for a huge value: the fields read so far show, the rest stay empty.
  }
  return values;
}

void RecordInspector::showRecord(std::int64_t generation, std::int64_t record, std::vector<FieldValue> values) {
  // If row 4 is selected as generation 7 and row 9 as generation 8, the result for 7 is dropped
  // here even when it arrives last.
  if (generation != generation_) return;
  // Records count from 0 in the table and from 1 in the title, so record 11 reads "Record 12".
  title_->setText(QString::fromStdString(localizedFormat("Record %lld", {record + 1})));
  deletedChip_->setVisible(isDeleted_ && isDeleted_(record));
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    FieldRow& row = *fields_[i];
    // A read cut short returns fewer values than there are rows. The rows beyond them are blanked
    // rather than left with the previous record's values.
    FieldValue value = i < values.size() ? std::move(values[i]) : FieldValue();
    if (value.isNull != row.isNull) {
      setForeground(row.value, value.isNull ? Tint::tertiary : Tint::primary);
      row.isNull = value.isNull;
    }
    if (value.longText) {
      // Exactly one of the two views shows for a field. The other is hidden and its text taken
      // away, so an old value doesn't linger behind the new one.
      if (!row.longValue) {
        row.longValue = new LongTextView(row.box);
        row.longValue->setAccessibleName(row.name->text());
        row.box->layout()->addWidget(row.longValue);
      }
      row.longValue->setText(std::move(value.longText));
      row.longValue->show();
      row.value->hide();
      row.value->setText(QString());
    } else {
      if (row.longValue) {
        row.longValue->hide();
        row.longValue->setText(nullptr);
      }
      row.value->setText(value.isNull ? nullText : value.text);
      row.value->show();
    }
  }
  pages_->setCurrentWidget(scroll_);
}

// While a new record is being read, this is still the title of the record shown before.
std::optional<QString> RecordInspector::title() const {
  if (pages_->currentWidget() != scroll_) return std::nullopt;
  return title_->text();
}

bool RecordInspector::showsDeletedChip() const {
  return pages_->currentWidget() == scroll_ && !deletedChip_->isHidden();
}

QStringList RecordInspector::valueTexts() const {
  QStringList texts;
  for (const auto& row : fields_) {
    // isHidden() tells whether the box itself was hidden, whatever its parents do, so the answer
    // also holds while the inspector is off screen. A box that isn't hidden has had a text set, so
    // text() can be followed.
    const bool isLong = row->longValue && !row->longValue->isHidden();
    texts.append(isLong ? row->longValue->text()->text : row->value->text());
  }
  return texts;
}

QStringList RecordInspector::fieldNames() const {
  QStringList names;
  for (const auto& row : fields_) names.append(row->name->text());
  return names;
}

std::vector<int> RecordInspector::longValueFields() const {
  std::vector<int> indexes;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i]->longValue && !fields_[i]->longValue->isHidden()) indexes.push_back(static_cast<int>(i));
  }
  return indexes;
}

// MARK: InspectorColumn

Binding<bool> inspectorShown(AppModel& model) {
  // The three functions keep the model's address, so the model must outlive the binding.
  AppModel* app = &model;
  return {[app] { return app->showInspector(); }, [app](bool shown) { app->setShowInspector(shown); },
          [app](std::function<void()> changed) {
            return app->observe(AppModel::Property::showInspector, std::move(changed));
          }};
}

InspectorColumn::InspectorColumn(QWidget* content, QWidget* inspector, Binding<bool> shown, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), inspector_(inspector), shown_(std::move(shown)) {
  addWidget(content);
  addWidget(inspector);
  setCollapsible(0, false);
  setCollapsible(1, true);
  setStretchFactor(0, 1);
  setStretchFactor(1, 0);
  inspector->setMinimumWidth(minimumWidth);
  inspector->setMaximumWidth(maximumWidth);
  connect(this, &QSplitter::splitterMoved, this, [this] {
    // A collapsed pane has width 0. That width isn't remembered, so the column reopens at the last
    // width it had while open.
    const int width = sizes().value(1);
    if (width > 0) {
      lastWidth_ = width;
    } else if (!inspector_->isHidden() && shown_.set) {
      // Dragged shut.
      shown_.set(false);
    }
  });
  if (shown_.observe) subscription_ = shown_.observe([this] { apply(); });
  apply();
}

bool InspectorColumn::isInspectorShown() const { return !inspector_->isHidden() && sizes().value(1) > 0; }

// Brings the inspector in line with the flag; a binding without a getter counts as false. An
// inspector already open keeps its width. Otherwise the sizes are set explicitly, because a pane
// dragged shut would come back with width 0. With a width of 1000, a handle of 5 and a last width
// of 280, the content gets 715.
void InspectorColumn::apply() {
  const bool shown = shown_.get && shown_.get();
  if (!shown) {
    inspector_->hide();
    return;
  }
  if (isInspectorShown()) return;
  inspector_->show();
  setSizes({std::max(0, width() - lastWidth_ - handleWidth()), lastWidth_});
}

// The sizes set in the constructor rest on a width from before the layout, so they are worked out
// again when the column is shown.
void InspectorColumn::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  if (!inspector_->isHidden()) setSizes({std::max(0, width() - lastWidth_ - handleWidth()), lastWidth_});
}

}  // namespace vx::views

namespace vx::views {

InspectorColumn* layOutFileDetail(QWidget& view, QWidget* header, QWidget* content, std::function<int()> contentMinimum,
                                  RecordInspector* inspector, AppModel& model) {
  // Made without a parent; the splitter becomes its parent when InspectorColumn adds it.
  auto* main = new DetailColumn(header, content, std::move(contentMinimum));
  auto* inspectorColumn = new InspectorColumn(main, inspector, inspectorShown(model), &view);
  auto* layout = stack<QVBoxLayout>(&view, 0);
  layout->addWidget(inspectorColumn);
  return inspectorColumn;
}

}  // namespace vx::views
