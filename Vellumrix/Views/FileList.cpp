/*
 * Shows the open files as rows under two section headers and keeps the row selection and the
 * model's selectionID in step. A change in the model only leaves a mark and schedules one update
 * for a later turn; that update appends, moves or repaints rows, or lays all of them out again,
 * and emits rebuilt when rows were placed. The widget answers rebuilt by selecting the model's
 * choice again. Two flags, one for rows being reshaped and one for a selection being shown, keep
 * these changes from being written back as a choice of the user's.
 */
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

// Press, release and double click are treated alike, so that when eventFilter holds back a click
// the list doesn't get a part of it.
bool isButtonEvent(const QEvent& event) {
  const QEvent::Type type = event.type();
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}

// The type is tested first because the cast to QMouseEvent holds only for mouse events.
bool isRightButtonEvent(const QEvent& event) {
  return isButtonEvent(event) && static_cast<const QMouseEvent&>(event).button() == Qt::RightButton;
}

// An unknown kind counts as open only while there is no info: that is a file still being read, or
// one that failed. Once info is there, the same kind belongs to the recognised section. The model
// asks this again after each change of a file, and a different answer moves the row.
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
    // Zero means not measured yet. Both heights are set together and then kept for the delegate's
    // life, so a later change of font doesn't alter them.
    if (rowHeight_ == 0) {
      headerHeight_ = QFontMetrics(font(TextStyle::caption, true)).height() + 14;
      const int lines =
          QFontMetrics(font(TextStyle::body)).height() + 1 + QFontMetrics(font(TextStyle::caption)).height();
      // The text's two lines and the point between them, plus 5 above and 5 below: with padding at
      // 2, lines of 33 in all give a row of 43.
      rowHeight_ = lines + 2 * (padding + 3);
    }
    return {option.rect.width(), index.data(FileListModel::headerRole).toBool() ? headerHeight_ : rowHeight_};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& item, const QModelIndex& index) const override {
    QStyleOptionViewItem option = item;
    // Fills in the text and state from the index. A header is drawn from this text, so it is
    // cleared only after the header has been dealt with.
    initStyleOption(&option, index);
    if (index.data(FileListModel::headerRole).toBool()) return paintHeader(painter, option);
    option.text.clear();
    option.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QPalette& palette = option.palette;
    // Focus is asked of the list widget itself, which is why eventFilter repaints the viewport
    // when the focus comes or goes.
    const bool focused = widget && widget->hasFocus();
    const SelectionLook look = selectionLook(palette, focused);
    const bool chosen = option.state & QStyle::State_Selected;
    if (chosen && !focused) {
      // Without the focus the style would draw the same selection: it is muted here.
      option.state &= ~QStyle::State_Selected;
      style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
      painter->fillRect(option.rect, look.fill);
    } else {
      style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    }

    // Only a selection that isn't muted changes the ink; on a muted one the symbol, name and
    // status keep their ordinary colours.
    const bool selected = chosen && !look.muted;
    const QColor ink = selected ? look.ink : color(Tint::primary, palette);
    const QRect area = option.rect.adjusted(8, padding, -8, -padding);
    const int side = 18;
    // The 18-point symbol is centred in its 20-point frame, so it starts 1 point in from the left
    // edge of the area.
    const QRectF symbol(area.left() + (symbolFrame - side) / 2.0, area.center().y() - side / 2.0 + 1, side, side);
    paintSymbol(*painter, symbol, index.data(FileListModel::symbolRole).toString().toStdString(),
                selected ? ink : color(static_cast<Tint>(index.data(FileListModel::tintRole).toInt()), palette));

    const QFont nameFont = font(TextStyle::body), statusFont = font(TextStyle::caption);
    const int nameHeight = QFontMetrics(nameFont).height(), statusHeight = QFontMetrics(statusFont).height();
    const int left = area.left() + symbolFrame + spacing;
    const int top = area.center().y() - (nameHeight + 1 + statusHeight) / 2;
    // Never below zero, however narrow the sidebar gets, since the width also goes to elidedText.
    const int width = std::max(0, area.right() - left);
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(ink);
    // The name loses its middle, so both its start and its extension stay readable; the status
    // below loses its end.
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
  // Lets QListView choose the target and corrects it only when that is a header. Up from row 1
  // lands on header 0: nothing lies above it, so the search turns round and finds row 1 again, and
  // the selection stays. Down onto a header in the middle goes on to the first file below it.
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
  // Relies on FileListModel::flags, which leaves a header enabled but not selectable.
  static bool isFileRow(const QModelIndex& index) { return index.flags().testFlag(Qt::ItemIsSelectable); }
};

}  // namespace

// The order of the tests decides: a document that is there wins over info, info over a failure,
// and a file with none of them is still being read.
std::string statusLine(const OpenedFile& file) {
  if (auto table = file.tableDocument()) {
    // Deleted records are left out: a table of 10 records with 3 deleted counts 7. The same number
    // picks the singular or plural text.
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
  // Files are appended as they come, so each section keeps the order of the input.
  for (const auto& file : files) (isOpenSection(*file) ? sections.open : sections.recognised).push_back(file);
  return sections;
}

FileListModel::FileListModel(AppModel& model, QObject* parent) : QAbstractListModel(parent), model_(model) {
  // Only marks and schedules: a thousand files added within one turn lead to one update, not a
  // thousand.
  filesWatch_ = model_.observe(AppModel::Property::files, [this] {
    filesChanged_ = true;
    update_.schedule();
  });
  // The first rows are built at once, not on the next turn, so they can be read as soon as the
  // constructor returns.
  rebuild();
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: no row has children, so a valid parent gives 0.
  return parent.isValid() ? 0 : sectionRows(Section::open) + sectionRows(Section::recognised);
}

int FileListModel::sectionRows(Section section) const {
  const Part& p = part(section);
  // The header counts as a row, so 3 files take 4 rows. It is headed that decides, not the files:
  // while settle moves a file, a section can have a header and no files yet, which is 1 row.
  return p.headed ? static_cast<int>(p.files.size()) + 1 : 0;
}

int FileListModel::headerRow(Section section) const {
  // The recognised section starts right after the open one: with 2 open files its header is row 3,
  // and with no open section it is row 0.
  return section == Section::open ? 0 : sectionRows(Section::open);
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // A row at or past the end gives an empty value, before fileAt could take it for a header, as
  // both have no file.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const std::shared_ptr<OpenedFile> file = fileAt(index.row());
  if (!file) {
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      const bool recognised = part(Section::recognised).headed && index.row() == headerRow(Section::recognised);
      return uiText(recognised ? "Recognised" : "Open");
    }
    if (role == headerRole) return true;
    return {};
  }
  switch (role) {
    case Qt::DisplayRole: return qtext(fileNameText(file->url()));
    case statusRole: return qtext(statusLine(*file));
    case symbolRole: return qtext(kindSymbol(file->kind()));
    case tintRole: return static_cast<int>(kindTint(file->kind()));
    case headerRole: return false;
    case Qt::ToolTipRole: return plainToolTip(qtext(fileNameText(file->url())));
    case Qt::AccessibleTextRole:
      // Name and status are joined into one text, so that a screen reader gets both lines of the
      // row.
      return qtext(fileNameText(file->url())) + QStringLiteral(", ") + qtext(statusLine(*file));
    default: return {};
  }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return fileAt(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// Takes off the rows of each section passed. With 2 open files, row 4 is past the first 3 rows and
// becomes row 1 of the recognised section, its first file. Null stands for a header as well as for
// a row outside the list.
std::shared_ptr<OpenedFile> FileListModel::fileAt(int row) const {
  if (row < 0) return nullptr;
  for (Section section : {Section::open, Section::recognised}) {
    const int rows = sectionRows(section);
    if (row < rows) return row == 0 ? nullptr : part(section).files[static_cast<std::size_t>(row - 1)];
    row -= rows;
  }
  return nullptr;
}

std::size_t FileListModel::placeIn(Section section, const Entry& entry) const {
  const auto& list = part(section).files;
  // A binary search, which needs the section's files in rising order and an entry for each of
  // them, as at() throws for a missing one. For files of order 0, 3 and 5, an entry of order 4
  // gets place 2.
  auto at = std::lower_bound(list.begin(), list.end(), entry.order, [this](const auto& file, std::uint64_t order) {
    return entries_.at(file->id()).order < order;
  });
  return static_cast<std::size_t>(at - list.begin());
}

int FileListModel::rowOf(const UUID& id) const {
  auto it = entries_.find(id);
  if (it == entries_.end()) return -1;
  const Entry& entry = it->second;
  const auto& list = part(entry.section).files;
  const std::size_t place = placeIn(entry.section, entry);
  // An entry exists a little before its file joins the section's list, since addFiles makes all
  // entries first. The file found at the place may then be another one, and the answer is -1 as
  // for an unknown id.
  if (place == list.size() || list[place]->id() != id) return -1;
  return headerRow(entry.section) + 1 + static_cast<int>(place);
}

FileListModel::Entry& FileListModel::watch(const std::shared_ptr<OpenedFile>& file) {
  Entry& entry = entries_[file->id()];
  // Orders only rise, so a file watched later sorts behind those already there, and addFiles can
  // append without a search.
  entry.order = nextOrder_++;
  entry.section = isOpenSection(*file) ? Section::open : Section::recognised;
  // The callback holds the file weakly, so that watching a file doesn't by itself keep it alive.
  std::weak_ptr<OpenedFile> weak = file;
  entry.subscription = file->observeChanges([this, weak](OpenedFile::Property) {
    auto changedFile = weak.lock();
    if (!changedFile) return;
    auto it = entries_.find(changedFile->id());
    // A closed file has no entry left and is ignored. One already marked waits in changed_, so
    // many changes within a turn queue it once, until settle or relayOut clears the mark.
    if (it == entries_.end() || it->second.changed) return;
    it->second.changed = true;
    changed_.push_back(weak);
    update_.schedule();
  });
  return entry;
}

void FileListModel::update() {
  bool placed = false;
  {
    // Set while rows change and cleared at the end of this block, so reshaping() is false again
    // when rebuilt goes out and the list shows the selection.
    const Reshaping hold(reshaping_);
    if (filesChanged_) {
      filesChanged_ = false;
      const auto& all = model_.files();
      // Files are only appended or removed: while the last one seen still stands at its place,
      // nothing before it was closed.
      if (all.size() >= known_ && (known_ == 0 || all[known_ - 1] == lastKnown_)) {
        // With 5 files known and now 7, the fifth still being the last one seen, only the sixth
        // and seventh are added. Had one of the first five been closed, the fifth place would hold
        // another file and everything would be laid out again.
        placed = addFiles(known_);
      } else {
        relayOut();
        placed = true;
      }
    }
    std::vector<std::weak_ptr<OpenedFile>> changed;
    // Taken out before the loop: settle emits signals, and a file that changes meanwhile is queued
    // in the emptied changed_ for the next update instead of growing the list being walked.
    changed.swap(changed_);
    for (const auto& weak : changed) {
      // settle stands first in the condition so that it runs for each file, even when something
      // has already been placed.
      if (auto file = weak.lock()) placed = settle(file) || placed;
    }
  }
  if (placed) emit rebuilt();
}

void FileListModel::rebuild() {
  {
    const Reshaping hold(reshaping_);
    relayOut();
  }
  emit rebuilt();
}

// Starts the rows afresh from the model's files within a reset. The changes still waiting can be
// dropped, because every file's section is read again here and the reset has the view fetch all
// rows anew.
void FileListModel::relayOut() {
  beginResetModel();
  for (Part& p : parts_) p = Part{};
  changed_.clear();
  std::unordered_map<UUID, Entry, UUIDHash> kept;
  // Entries of files still open are moved back out of kept; those of closed files go with it at
  // the end, and their subscriptions with them. The callback looks its entry up by id, so moving
  // an entry doesn't disturb it.
  kept.swap(entries_);
  nextOrder_ = 0;
  for (const auto& file : model_.files()) {
    // A file still open keeps its subscription: it would only be made again.
    auto old = kept.find(file->id());
    Entry& entry = old != kept.end() ? (entries_[file->id()] = std::move(old->second)) : watch(file);
    // A new file has already taken a number in watch and gets a second one here. The gap does no
    // harm, as orders are only compared, never used as positions.
    entry.order = nextOrder_++;
    entry.section = isOpenSection(*file) ? Section::open : Section::recognised;
    // Has to go with clearing changed_: a mark left standing without its place in the queue would
    // make the callback ignore all later changes of the file.
    entry.changed = false;
    part(entry.section).files.push_back(file);
  }
  // Headers are decided once all files are placed, so a section without files shows none.
  for (Part& p : parts_) p.headed = !p.files.empty();
  known_ = model_.files().size();
  lastKnown_ = known_ == 0 ? nullptr : model_.files().back();
  endResetModel();
}

// New files come last in opening order: each goes to its section's end.
bool FileListModel::addFiles(std::size_t from) {
  const auto& all = model_.files();
  std::vector<std::shared_ptr<OpenedFile>> added[2];
  for (std::size_t i = from; i < all.size(); ++i) {
    // A file that already has an entry is passed over, so it can't get a second row.
    if (entries_.contains(all[i]->id())) continue;
    Entry& entry = watch(all[i]);
    added[entry.section == Section::open ? 0 : 1].push_back(all[i]);
  }
  // Moved on before the early return, so that the next update starts behind these files even if
  // there was nothing to add.
  known_ = all.size();
  lastKnown_ = known_ == 0 ? nullptr : all.back();
  if (added[0].empty() && added[1].empty()) return false;
  // The open section goes first; headerRow then already counts its new rows when the recognised
  // section asks where it begins.
  for (Section section : {Section::open, Section::recognised}) {
    auto& adding = added[section == Section::open ? 0 : 1];
    if (adding.empty()) continue;
    Part& p = part(section);
    // Into an empty section its header comes first.
    const int first = headerRow(section) + sectionRows(section);
    // The last row is inclusive. Three files for a section with a header take first to first + 2;
    // for one without they take first to first + 3, the header being the fourth row.
    beginInsertRows({}, first, first + static_cast<int>(adding.size()) - (p.headed ? 1 : 0));
    p.headed = true;
    p.files.insert(p.files.end(), adding.begin(), adding.end());
    endInsertRows();
  }
  return true;
}

// A file's kind or state changed: its row is repainted, or moved when its section changed.
bool FileListModel::settle(const std::shared_ptr<OpenedFile>& file) {
  auto it = entries_.find(file->id());
  if (it == entries_.end()) return false;
  Entry& entry = it->second;
  // Cleared first, so that a change arriving during the work below queues the file again.
  entry.changed = false;
  const int row = rowOf(file->id());
  if (row < 0) return false;
  const Section to = isOpenSection(*file) ? Section::open : Section::recognised;
  if (to == entry.section) {
    emit dataChanged(index(row), index(row));
    return false;
  }
  const Section from = entry.section;
  // The target's header is inserted as a step of its own, because a single move can't also add a
  // row.
  if (!part(to).headed) {
    const int header = headerRow(to);
    beginInsertRows({}, header, header);
    part(to).headed = true;
    endInsertRows();
  }
  // Asked again, as a new header above shifts the file: when the only recognised file becomes
  // open, the open header takes row 0 and the file goes from row 1 to row 2.
  const int source = rowOf(file->id());
  const std::size_t place = placeIn(to, entry);
  // The destination is a row as it stands before the move.
  beginMoveRows({}, source, source, {}, headerRow(to) + 1 + static_cast<int>(place));
  auto& fromFiles = part(from).files;
  // The place is worked out before the target list grows; a row more in the open section would
  // push the recognised header down and make this subtraction wrong.
  fromFiles.erase(fromFiles.begin() + (source - headerRow(from) - 1));
  entry.section = to;
  auto& toFiles = part(to).files;
  // entry.section is already the new one here, and the list is filled before endMoveRows, when the
  // view starts asking about the rows again.
  toFiles.insert(toFiles.begin() + static_cast<std::ptrdiff_t>(placeIn(to, entry)), file);
  endMoveRows();
  // A section left empty loses its header. The row is worked out anew, as the move may have
  // shifted it.
  if (fromFiles.empty()) {
    const int header = headerRow(from);
    beginRemoveRows({}, header, header);
    part(from).headed = false;
    endRemoveRows();
  }
  return true;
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
  // The view gets its selection model with setModel, so the connection to selectionChanged further
  // down has to come later.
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
  // The filter sits on both: keys and focus changes reach the list, mouse and context menu events
  // its viewport.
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
  // The view in front changes as soon as the model's files do, while the rows follow with the
  // scheduled update.
  overlayWatch_ = model_.observe(AppModel::Property::files, [this] { updateOverlay(); });
  scanningWatch_ = model_.observe(AppModel::Property::scanning, [this] { updateOverlay(); });
  // The model may already hold files and a selection, and the row model's first rebuilt went out
  // before it was connected, so both are shown once here.
  updateOverlay();
  showSelection();
}

QWidget* FileList::currentView() const { return stack_->currentWidget(); }

QSize FileList::sizeHint() const { return {250, 400}; }

QMenu* FileList::contextMenu(int row) {
  const std::shared_ptr<OpenedFile> file = rows_->fileAt(row);
  // A header, or -1 from a point below the last row, has no file and gets no menu; callers must
  // check for null.
  if (!file) return nullptr;
  auto* menu = new QMenu(this);
  // The menu deletes itself once closed, so a caller shows it and doesn't keep the pointer.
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
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
      closeSelected();
      // The key is used up even when no file is selected.
      return true;
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && press->modifiers() == Qt::ShiftModifier)) {
      openMenuAtSelection();
      return true;
    }
  }
  // The Menu key, as the window system sends it.
  if (watched == list_ && event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    openMenuAtSelection();
    return true;
  }
  // The selection shows whether the list has the focus.
  if (watched == list_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    list_->viewport()->update();
  }
  // A right click opens the row's menu and leaves the selection, and with it the detail, as it was.
  if (watched == list_->viewport() && isRightButtonEvent(*event)) return true;
  // So does a click on a section's header: it is no file to choose.
  if (watched == list_->viewport() && isButtonEvent(*event)) {
    const QModelIndex at = list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // A point below the last row has no valid index and is left to the list.
    if (at.isValid() && !rows_->fileAt(at.row())) return true;
  }
  if (watched == list_->viewport() && event->type() == QEvent::ContextMenu) {
    const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    if (QMenu* menu = contextMenu(list_->indexAt(menuEvent->pos()).row())) menu->popup(menuEvent->globalPos());
    // Used up even where there is no menu, such as on a header.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void FileList::openMenuAtSelection() {
  const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) return;
  const QModelIndex row = selected.front();
  QMenu* menu = contextMenu(row.row());
  if (!menu) return;
  // Scrolled first, since the rectangle read below depends on the scroll position.
  list_->scrollTo(row);
  // Under the row's name, which stays in sight.
  const QRect rect = list_->visualRect(row);
  menu->popup(list_->viewport()->mapToGlobal(QPoint(rect.left() + 28, rect.bottom() + 1)));
}

void FileList::showSelection() {
  // While this is set, selectionChanged ignores what the calls below cause, so the selection isn't
  // written back to the model. Every way out has to clear it.
  showingSelection_ = true;
  const auto& id = model_.selectionID();
  const int row = id ? rows_->rowOf(*id) : -1;
  // Rows come and move while files open: a selection already shown is left as it is, and where
  // the user scrolled to.
  if (row >= 0 && list_->currentIndex().row() == row && list_->selectionModel()->isSelected(list_->currentIndex())) {
    showingSelection_ = false;
    return;
  }
  // A selected file may have no row yet, because rows come with a later update. Neither branch
  // applies then; the selection is left alone, and rebuilt brings this method back once the row is
  // there.
  if (row >= 0) {
    const QModelIndex index = rows_->index(row);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // Each newly shown selection gets the full number of tries.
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
  // The tries are limited so that this can't go on for ever: 1000 rows in batches of 100 give a
  // limit of 24, so at most 25 postponements, and then it scrolls with what is laid out.
  if (!laidOut && scrollTries_++ <= 2 * rows_->rowCount() / list_->batchSize() + 4) {
    scrollLater_.schedule();
    return;
  }
  list_->scrollTo(current);
}

void FileList::selectionChanged() {
  // Rows coming, going or moving carry the view's selection along: that is no choice of the user's.
  if (showingSelection_ || rows_->reshaping()) return;
  const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
  const auto file = selected.isEmpty() ? nullptr : rows_->fileAt(selected.front().row());
  // With nothing selected the model's selection is cleared too.
  model_.setSelectionID(file ? std::optional<UUID>(file->id()) : std::nullopt);
}

void FileList::updateOverlay() {
  // Files win over scanning: as soon as a folder has brought its first file, the list is in front
  // even if the search goes on.
  if (!model_.files().empty()) {
    stack_->setCurrentWidget(list_);
  } else {
    stack_->setCurrentWidget(model_.scanning() ? static_cast<QWidget*>(scanning_) : empty_);
  }
}

void FileList::closeSelected() {
  // Goes by the model's selection, not the view's, which may lag behind it until the rows are
  // updated.
  if (auto file = model_.selectedFile()) model_.close(file);
}

}  // namespace vx::views
