#pragma once
// The sidebar's list of open files, in two sections: "Open" (tables and plans, and files still
// being read or that failed before their kind was known) and "Recognised" (everything else).
// Each row shows the kind's symbol in its colour, the file name cut in the middle and the
// status line. Selection is the model's selectionID; Delete or Backspace closes the selected
// file; a row's context menu acts on that row, whatever is selected, and the Menu key or
// Shift+F10 opens the selected row's menu. With no file open the list
// says so, or that a folder is being looked through.

#include <QAbstractListModel>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Views/NextTurn.h"

class QListView;
class QMenu;
class QStackedWidget;

namespace vx::views {

class ContentUnavailableView;
class ProgressView;

// OpenedFile.statusLine: "7 records · dBase III", "12 tasks · Project XML", "Recognised ·
// Microsoft Project plan (.mpp)", "Couldn’t be read", "Reading…".
std::string statusLine(const OpenedFile& file);

struct FileSections {
  std::vector<std::shared_ptr<OpenedFile>> open;
  std::vector<std::shared_ptr<OpenedFile>> recognised;
};
// The files in opening order, split by kind and state.
FileSections fileSections(const std::vector<std::shared_ptr<OpenedFile>>& files);

// The rows of the list: a section header, then its files. Work follows what changed, at most
// once per turn of the event loop: files that came are inserted at their section's end, a file
// whose state changed is repainted, or moved when its section changed; only closing rebuilds
// the rows. Thousands of files opening one after another therefore cost each a small, fixed
// amount, not a pass over every open file.
class FileListModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { statusRole = Qt::UserRole + 1, symbolRole, tintRole, headerRole };

  explicit FileListModel(AppModel& model, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  std::shared_ptr<OpenedFile> fileAt(int row) const;
  int rowOf(const UUID& id) const;
  // While rows come, go or move: the view's selection moves with them, nobody chose it.
  bool reshaping() const { return reshaping_; }

 signals:
  // After rows were rebuilt, added or moved: the view shows the model's selection again.
  void rebuilt();

 private:
  enum class Section { open, recognised };
  struct Entry {
    Subscription subscription;
    std::uint64_t order = 0;  // opening order
    Section section = Section::open;
    bool changed = false;  // waits in changed_
  };

  struct Reshaping {
    explicit Reshaping(bool& flag) : flag(flag) { flag = true; }
    ~Reshaping() { flag = false; }
    Reshaping(const Reshaping&) = delete;
    Reshaping& operator=(const Reshaping&) = delete;
    bool& flag;
  };

  void update();
  void rebuild();
  void relayOut();
  // Both give whether rows were added or moved.
  bool addFiles(std::size_t from);
  bool settle(const std::shared_ptr<OpenedFile>& file);
  Entry& watch(const std::shared_ptr<OpenedFile>& file);

  // A section's files in opening order, under its header while it has one (always but in the
  // middle of a move).
  struct Part {
    std::vector<std::shared_ptr<OpenedFile>> files;
    bool headed = false;
  };
  Part& part(Section section) { return parts_[section == Section::open ? 0 : 1]; }
  const Part& part(Section section) const { return parts_[section == Section::open ? 0 : 1]; }
  // The row of the section's header; its files follow it.
  int headerRow(Section section) const;
  int sectionRows(Section section) const;
  // Where `file` stands, or would stand, among its section's files by opening order.
  std::size_t placeIn(Section section, const Entry& entry) const;

  AppModel& model_;
  Part parts_[2];
  std::unordered_map<UUID, Entry, UUIDHash> entries_;
  std::uint64_t nextOrder_ = 0;
  // The model's files seen so far, and the last of them: files are only appended or removed, so
  // while it still stands at its place nothing before it was closed.
  std::size_t known_ = 0;
  std::shared_ptr<OpenedFile> lastKnown_;
  bool filesChanged_ = false;
  bool reshaping_ = false;
  std::vector<std::weak_ptr<OpenedFile>> changed_;
  Subscription filesWatch_;
  NextTurn update_{this, [this] { update(); }};
};

class FileList final : public QWidget {
  Q_OBJECT

 public:
  explicit FileList(AppModel& model, QWidget* parent = nullptr);

  QListView* listView() const { return list_; }
  FileListModel* rows() const { return rows_; }
  // The view in front: the list, the empty state or the progress view.
  QWidget* currentView() const;
  // The context menu of a row, as a right-click shows it.
  QMenu* contextMenu(int row);
  // The selected row's menu, at that row: the Menu key and Shift+F10.
  void openMenuAtSelection();

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showSelection();
  void scrollToSelection();
  void selectionChanged();
  void updateOverlay();
  void closeSelected();

  AppModel& model_;
  FileListModel* rows_;
  QListView* list_;
  ContentUnavailableView* empty_;
  ProgressView* scanning_;
  QStackedWidget* stack_;
  Subscription selectionWatch_;
  Subscription overlayWatch_;
  Subscription scanningWatch_;
  bool showingSelection_ = false;
  int scrollTries_ = 0;
  NextTurn scrollLater_{this, [this] { scrollToSelection(); }};
};

}  // namespace vx::views
