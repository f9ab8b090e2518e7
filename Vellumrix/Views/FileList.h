#pragma once
// The sidebar's list of open files, in two sections: "Open" (tables and plans, and files still
// being read or that failed before their kind was known) and "Recognised" (everything else).
// Each row shows the kind's symbol in its colour, the file name cut in the middle and the
// status line. Selection is the model's selectionID; Delete or Backspace closes the selected
// file; a row's context menu acts on that row, whatever is selected. With no file open the list
// says so, or that a folder is being looked through.

#include <QAbstractListModel>
#include <QWidget>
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

// The rows of the list: a section header, then its files. Rows change in place when a file's
// state changes; the list is rebuilt only when files come, go or change section, at most once
// per turn of the event loop.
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

 signals:
  // After the rows were rebuilt: the view selects the model's selection again.
  void rebuilt();

 private:
  struct Row {
    std::shared_ptr<OpenedFile> file;  // none for a header
    QString header;
  };

  void update();
  std::vector<Row> layOut() const;
  void watchFiles();

  struct IDHash {
    std::size_t operator()(const UUID& id) const noexcept;
  };
  struct Watch {
    Subscription subscription;
    std::uint64_t pass = 0;
  };

  AppModel& model_;
  std::vector<Row> rows_;
  std::unordered_map<UUID, Watch, IDHash> fileWatches_;
  std::uint64_t watchPass_ = 0;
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
