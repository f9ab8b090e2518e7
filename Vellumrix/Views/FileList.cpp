#include "Vellumrix/Views/FileList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstring>

#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Platform/Workspace.h"
#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/FileKindLook.h"
#include "Vellumrix/Views/ProgressView.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {
namespace {

bool isButtonEvent(const QEvent& event) {
  const QEvent::Type type = event.type();
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}

bool isRightButtonEvent(const QEvent& event) {
  return isButtonEvent(event) && static_cast<const QMouseEvent&>(event).button() == Qt::RightButton;
}

bool isOpenSection(const OpenedFile& file) {
  switch (file.kind().kind()) {
    case FileKind::Kind::dbf:
    case FileKind::Kind::projectXML: return true;
    case FileKind::Kind::unknown: return file.info() == nullptr;
    default: return false;
  }
}

// One row: the kind's symbol in a 20-point frame, the name over the status line.
class FileRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Asked for every row whenever the list lays out (thousands after a folder): measured once.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (rowHeight_ == 0) {
      headerHeight_ = QFontMetrics(font(TextStyle::caption, true)).height() + 14;
      const int lines =
          QFontMetrics(font(TextStyle::body)).height() + 1 + QFontMetrics(font(TextStyle::caption)).height();
      rowHeight_ = lines + 2 * (padding + 3);
    }
    return {option.rect.width(), index.data(FileListModel::headerRole).toBool() ? headerHeight_ : rowHeight_};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& item, const QModelIndex& index) const override {
    QStyleOptionViewItem option = item;
    initStyleOption(&option, index);
    if (index.data(FileListModel::headerRole).toBool()) return paintHeader(painter, option);
    option.text.clear();
    option.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor ink = selected ? palette.color(QPalette::HighlightedText) : color(Tint::primary, palette);
    const QRect area = option.rect.adjusted(8, padding, -8, -padding);
    const int side = 18;
    const QRectF symbol(area.left() + (symbolFrame - side) / 2.0, area.center().y() - side / 2.0 + 1, side, side);
    paintSymbol(*painter, symbol, index.data(FileListModel::symbolRole).toString().toStdString(),
                selected ? ink : color(static_cast<Tint>(index.data(FileListModel::tintRole).toInt()), palette));

    const QFont nameFont = font(TextStyle::body), statusFont = font(TextStyle::caption);
    const int nameHeight = QFontMetrics(nameFont).height(), statusHeight = QFontMetrics(statusFont).height();
    const int left = area.left() + symbolFrame + spacing;
    const int top = area.center().y() - (nameHeight + 1 + statusHeight) / 2;
    const int width = std::max(0, area.right() - left);
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(ink);
    const QString name =
        QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, width);
    painter->drawText(QRect(left, top, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->setFont(statusFont);
    painter->setPen(selected ? ink : color(Tint::secondary, palette));
    const QString status =
        QFontMetrics(statusFont).elidedText(index.data(FileListModel::statusRole).toString(), Qt::ElideRight, width);
    painter->drawText(QRect(left, top + nameHeight + 1, width, statusHeight), Qt::AlignLeft | Qt::AlignVCenter, status);
    painter->restore();
  }

 private:
  static constexpr int padding = 2;
  static constexpr int symbolFrame = 20;
  static constexpr int spacing = 8;
  mutable int rowHeight_ = 0;
  mutable int headerHeight_ = 0;

  static void paintHeader(QPainter* painter, const QStyleOptionViewItem& option) {
    painter->save();
    painter->setFont(font(TextStyle::caption, true));
    painter->setPen(color(Tint::secondary, option.palette));
    painter->drawText(option.rect.adjusted(10, 0, -8, -3), Qt::AlignLeft | Qt::AlignBottom, option.text);
    painter->restore();
  }
};

// The list of files: the cursor keys pass over section headers, and at either end of the list
// they leave the selection where it is.
class FileListView final : public QListView {
 public:
  using QListView::QListView;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    const QModelIndex current = currentIndex();
    const QModelIndex next = QListView::moveCursor(action, modifiers);
    if (!next.isValid() || isFileRow(next)) return next;
    // A header: the nearest file row on the way the cursor went, else the nearest back.
    const int step = current.isValid() && next.row() < current.row() ? -1 : 1;
    for (const int way : {step, -step}) {
      for (int row = next.row() + way; row >= 0 && row < model()->rowCount(); row += way) {
        const QModelIndex index = model()->index(row, 0);
        if (isFileRow(index)) return index;
      }
    }
    return current;
  }

 private:
  static bool isFileRow(const QModelIndex& index) { return index.flags().testFlag(Qt::ItemIsSelectable); }
};

}  // namespace

std::string statusLine(const OpenedFile& file) {
  if (auto table = file.tableDocument()) {
    const std::int64_t records = table->table().recordCount() - table->deletedCount();
    return localizedCount(records, "%lld record · %@", "%lld records · %@",
                          {records, localizedName(table->table().header().flavor)});
  }
  if (auto plan = file.planDocument()) {
    const auto tasks = static_cast<std::int64_t>(plan->plan().tasks().size());
    return localizedCount(tasks, "%lld task · Project XML", "%lld tasks · Project XML", {tasks});
  }
  if (const ComingInfo* info = file.info()) return supportLabel(info->kind) + " · " + displayName(info->kind);
  if (file.failure() != nullptr) return localized("Couldn’t be read");
  return localized("Reading…");
}

FileSections fileSections(const std::vector<std::shared_ptr<OpenedFile>>& files) {
  FileSections sections;
  for (const auto& file : files) (isOpenSection(*file) ? sections.open : sections.recognised).push_back(file);
  return sections;
}

FileListModel::FileListModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
  filesWatch_ = model_.observe(AppModel::Property::files, [this] { update_.schedule(); });
  rows_ = layOut();
  watchFiles();
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (!row.file) {
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row.header;
    if (role == headerRole) return true;
    return {};
  }
  switch (role) {
    case Qt::DisplayRole: return qtext(fileNameText(row.file->url()));
    case statusRole: return qtext(statusLine(*row.file));
    case symbolRole: return qtext(kindSymbol(row.file->kind()));
    case tintRole: return static_cast<int>(kindTint(row.file->kind()));
    case headerRole: return false;
    case Qt::ToolTipRole: return plainToolTip(qtext(fileNameText(row.file->url())));
    case Qt::AccessibleTextRole:
      return qtext(fileNameText(row.file->url())) + QStringLiteral(", ") + qtext(statusLine(*row.file));
    default: return {};
  }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return fileAt(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

std::shared_ptr<OpenedFile> FileListModel::fileAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].file : nullptr;
}

int FileListModel::rowOf(const UUID& id) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].file && rows_[i].file->id() == id) return static_cast<int>(i);
  }
  return -1;
}

void FileListModel::update() {
  std::vector<Row> rows = layOut();
  const bool sameRows = std::equal(rows.begin(), rows.end(), rows_.begin(), rows_.end(),
                                   [](const Row& a, const Row& b) { return a.file == b.file && a.header == b.header; });
  if (sameRows) {
    if (!rows_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
  } else {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit rebuilt();
  }
  watchFiles();
}

std::vector<FileListModel::Row> FileListModel::layOut() const {
  const FileSections sections = fileSections(model_.files());
  std::vector<Row> rows;
  rows.reserve(model_.files().size() + 2);
  auto addSection = [&rows](const char* title, const std::vector<std::shared_ptr<OpenedFile>>& files) {
    if (files.empty()) return;
    rows.push_back({nullptr, uiText(title)});
    for (const auto& file : files) rows.push_back({file, {}});
  };
  addSection("Open", sections.open);
  addSection("Recognised", sections.recognised);
  return rows;
}

std::size_t FileListModel::IDHash::operator()(const UUID& id) const noexcept {
  std::uint64_t h;
  std::memcpy(&h, id.bytes.data(), sizeof h);  // random bytes: any eight of them hash well
  return static_cast<std::size_t>(h);
}

// Each file's kind and state are heard once; a folder adds thousands, so a pass only adds the
// new ones and drops the closed ones.
void FileListModel::watchFiles() {
  const std::uint64_t pass = ++watchPass_;
  for (const auto& file : model_.files()) {
    auto [it, added] = fileWatches_.try_emplace(file->id());
    if (added) it->second.subscription = file->observeChanges([this](OpenedFile::Property) { update_.schedule(); });
    it->second.pass = pass;
  }
  if (fileWatches_.size() == model_.files().size()) return;
  std::erase_if(fileWatches_, [pass](const auto& entry) { return entry.second.pass != pass; });
}

FileList::FileList(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      rows_(new FileListModel(model, this)),
      list_(new FileListView(this)),
      empty_(new ContentUnavailableView("tray", uiText("No Files Open"), uiText("Drop old files here, or choose Open."),
                                        this)),
      scanning_(new ProgressView(uiText("Looking through the folder…"), this)),
      stack_(new QStackedWidget(this)) {
  list_->setModel(rows_);
  list_->setItemDelegate(new FileRowDelegate(list_));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setContextMenuPolicy(Qt::DefaultContextMenu);
  list_->setFrameShape(QFrame::NoFrame);
  // A folder brings thousands of rows: laid out a batch per turn of the event loop.
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(100);
  list_->setAcceptDrops(false);
  list_->setAccessibleName(uiText("Open files"));
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  stack_->addWidget(list_);
  stack_->addWidget(empty_);
  stack_->addWidget(scanning_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  // A sidebar: the list's background behind the empty and progress views too.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);

  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileList::selectionChanged);
  connect(rows_, &FileListModel::rebuilt, this, &FileList::showSelection);
  selectionWatch_ = model_.observe(AppModel::Property::selectionID, [this] { showSelection(); });
  overlayWatch_ = model_.observe(AppModel::Property::files, [this] { updateOverlay(); });
  scanningWatch_ = model_.observe(AppModel::Property::scanning, [this] { updateOverlay(); });
  updateOverlay();
  showSelection();
}

QWidget* FileList::currentView() const { return stack_->currentWidget(); }

QSize FileList::sizeHint() const { return {250, 400}; }

QMenu* FileList::contextMenu(int row) {
  const std::shared_ptr<OpenedFile> file = rows_->fileAt(row);
  if (!file) return nullptr;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The row's file, held on its own: the row may be gone by the time an item is chosen.
  menu->addAction(uiText("Show in File Manager"),
                  [file] { platform::Workspace::shared().revealInFileManager(file->url()); });
  menu->addAction(uiText("Reload"), [this, file] { model_.reload(file); });
  menu->addSeparator();
  menu->addAction(uiText("Close File"), [this, file] { model_.close(file); });
  return menu;
}

bool FileList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
      closeSelected();
      return true;
    }
  }
  // A right click opens the row's menu and leaves the selection, and with it the detail, as it was.
  if (watched == list_->viewport() && isRightButtonEvent(*event)) return true;
  // So does a click on a section's header: it is no file to choose.
  if (watched == list_->viewport() && isButtonEvent(*event)) {
    const QModelIndex at = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (at.isValid() && !rows_->fileAt(at.row())) return true;
  }
  if (watched == list_->viewport() && event->type() == QEvent::ContextMenu) {
    const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    if (QMenu* menu = contextMenu(list_->indexAt(menuEvent->pos()).row())) menu->popup(menuEvent->globalPos());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void FileList::showSelection() {
  showingSelection_ = true;
  const auto& id = model_.selectionID();
  const int row = id ? rows_->rowOf(*id) : -1;
  if (row >= 0) {
    const QModelIndex index = rows_->index(row);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTries_ = 0;
    scrollToSelection();
  } else if (!id) {
    list_->selectionModel()->clear();
  }
  showingSelection_ = false;
}

// The rows are laid out a batch per turn, and a row not laid out yet has no place to scroll to:
// until the last row has one, this tries again on the next turn.
void FileList::scrollToSelection() {
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) return;
  const bool laidOut = list_->visualRect(rows_->index(rows_->rowCount() - 1)).isValid();
  if (!laidOut && scrollTries_++ <= 2 * rows_->rowCount() / list_->batchSize() + 4) {
    scrollLater_.schedule();
    return;
  }
  list_->scrollTo(current);
}

void FileList::selectionChanged() {
  if (showingSelection_) return;
  const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
  const auto file = selected.isEmpty() ? nullptr : rows_->fileAt(selected.front().row());
  model_.setSelectionID(file ? std::optional<UUID>(file->id()) : std::nullopt);
}

void FileList::updateOverlay() {
  if (!model_.files().empty()) {
    stack_->setCurrentWidget(list_);
  } else {
    stack_->setCurrentWidget(model_.scanning() ? static_cast<QWidget*>(scanning_) : empty_);
  }
}

void FileList::closeSelected() {
  if (auto file = model_.selectedFile()) model_.close(file);
}

}  // namespace vx::views
