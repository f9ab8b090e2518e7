#pragma once
// The inspector column: every field of the grid's selected record, one under the other, in full.
// The record is read off the window thread (a memo may hold megabytes) and shown when it
// arrives; until then the record shown before stays. A value over 64 KiB shows in its own
// scrolling box of bounded height. Tables and plans share it, and the column that holds it.

#include <QSplitter>
#include <QString>
#include <QTextEdit>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Vellumrix/Model/Executor.h"
#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Model/Observation.h"
#include "Vellumrix/Views/Binding.h"
#include "Vellumrix/Views/LongTextView.h"

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace vx {
class AppModel;
}

namespace vx::views {

class Chip;
class ContentUnavailableView;

// Plain text that wraps at word boundaries and inside words too long for a line, selectable,
// as tall as its text. Reached with Tab it selects all of itself, as a line edit does, which
// shows where the focus is and makes Ctrl+C copy the value; leaving, it drops its selection.
class WrappingText : public QTextEdit {
  Q_OBJECT

 public:
  explicit WrappingText(QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return toPlainText(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

class RecordInspector : public QWidget {
  Q_OBJECT

 public:
  using DeletedTest = std::function<bool(std::int64_t record)>;

  // A value longer than this (in UTF-8 bytes) shows in its own scrolling box.
  static constexpr std::size_t longValueBytes = 64 * 1024;

  explicit RecordInspector(std::shared_ptr<Executor> executor, QWidget* parent = nullptr);
  ~RecordInspector() override;

  // Shows the selected record of `grid`, marked deleted when the test says so (plans pass none).
  void setGrid(std::shared_ptr<GridState> grid, DeletedTest isDeleted = {});
  // Reads the selected record again: its file changed under what shows.
  void readAgain() { selectionChanged(); }

  // What shows now: the record's title ("Record 12"), or none with no selection.
  std::optional<QString> title() const;
  bool showsDeletedChip() const;
  // The value texts shown, in column order ("—" for a null cell); empty before a record arrives.
  QStringList valueTexts() const;
  QStringList fieldNames() const;
  // The field whose value shows in a long-text box, if any.
  std::vector<int> longValueFields() const;

 private:
  struct FieldValue {
    bool isNull = false;
    QString text;
    std::shared_ptr<const SlicedText> longText;
  };
  struct FieldRow;

  void rebuildFields();
  void selectionChanged();
  void showRecord(std::int64_t generation, std::int64_t record, std::vector<FieldValue> values);
  static std::vector<FieldValue> readRecord(const RecordTable& table, std::int64_t record);

  std::shared_ptr<Executor> executor_;
  std::shared_ptr<GridState> grid_;
  DeletedTest isDeleted_;
  Subscription selectionSubscription_;
  // Results of reads started before the latest selection are dropped.
  std::int64_t generation_ = 0;
  // Held weakly by reads in flight: gone with the inspector.
  std::shared_ptr<RecordInspector*> alive_;

  QStackedLayout* pages_;
  ContentUnavailableView* empty_;
  QScrollArea* scroll_;
  QWidget* content_;
  QVBoxLayout* fieldsLayout_;
  QLabel* title_;
  Chip* deletedChip_;
  std::vector<std::unique_ptr<FieldRow>> fields_;
};

// AppModel.showInspector, which every inspector column shows and the toolbar flips.
Binding<bool> inspectorShown(AppModel& model);

// The window's trailing inspector column beside a content view: collapsible, 220 to 460 pixels
// wide (280 at first), shown while the bound flag is true; dragging it shut sets the flag false.
class InspectorColumn : public QSplitter {
  Q_OBJECT

 public:
  static constexpr int minimumWidth = 220;
  static constexpr int idealWidth = 280;
  static constexpr int maximumWidth = 460;

  // Takes ownership of both widgets.
  InspectorColumn(QWidget* content, QWidget* inspector, Binding<bool> shown, QWidget* parent = nullptr);

  QWidget* inspector() const { return inspector_; }
  bool isInspectorShown() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply();

  QWidget* inspector_;
  Binding<bool> shown_;
  Subscription subscription_;
  int lastWidth_ = idealWidth;
};

// A file's detail laid out in `view`: its header, a divider and its content (which takes the
// height left, at least `contentMinimum`; the header scrolls when both don't fit), beside the
// inspector column over the record inspector. Returns the column.
InspectorColumn* layOutFileDetail(QWidget& view, QWidget* header, QWidget* content, std::function<int()> contentMinimum,
                                  RecordInspector* inspector, AppModel& model);

}  // namespace vx::views
