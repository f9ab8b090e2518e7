#pragma once
// The main window: the file list beside the selected file's detail (or the start view), the
// selected file's name as title and its kind as subtitle, the toolbar (Open, Export, Record
// Details), files and folders dropped anywhere on the window, the welcome sheet and the two
// alerts the model asks for. It composes views and knows nothing of what each shows; every
// change goes through the model.

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Views/NextTurn.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QSplitter;
class QToolButton;

namespace vx::views {

class FileList;

// The local files and folders of a drag, in order, as bytes: read from its raw URI list and
// percent-decoded, so that old 8-bit names survive. Other addresses are left out.
std::vector<std::filesystem::path> droppedPaths(const QMimeData& data);

// A title as written: Qt would take "[*]" in it for the unsaved-changes mark.
QString literalWindowTitle(const QString& title);

class MainView final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainView(AppModel& model, QWidget* parent = nullptr);
  ~MainView() override;

  FileList* fileList() const { return fileList_; }
  // The file's detail, or the start view with no file selected.
  QWidget* detail() const { return detail_; }
  QLabel* subtitle() const { return subtitle_; }
  QAction* openAction() const { return openAction_; }
  QToolButton* exportButton() const { return exportButton_; }
  QMenu* exportMenu() const { return exportMenu_; }
  QAction* recordDetailsAction() const { return recordDetailsAction_; }
  // The dashed highlight while a drag hovers over the window.
  QWidget* dropHighlight() const;
  // The alert or sheet on screen, if any.
  QMessageBox* alert() const { return alert_; }
  QDialog* sheet() const { return sheet_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeToolbar();
  void observeModel();
  void watchSelectedFile();
  void showSelection();
  void showDetail();
  void updateToolbar();
  void setExportEnabled(bool enabled);
  void rebuildExportMenu(bool plan);
  void setDropping(bool dropping);
  void presentModal();
  void presentSheet();
  void placeSheet();
  void presentAlert(bool problem);
  void refreshAvailability();

  AppModel& model_;
  QSplitter* split_;
  FileList* fileList_;
  QWidget* detail_ = nullptr;
  QLabel* subtitle_;
  QAction* openAction_ = nullptr;
  QToolButton* exportButton_ = nullptr;
  QMenu* exportMenu_ = nullptr;
  QAction* recordDetailsAction_ = nullptr;
  class DropHighlight* highlight_;
  QPointer<QMessageBox> alert_;
  bool alertIsProblem_ = false;
  QPointer<QDialog> sheet_;
  NextTurn modal_{this, [this] { presentModal(); }};
  NextTurn selection_{this, [this] { showSelection(); }};
  std::shared_ptr<OpenedFile> shownFile_;
  bool exportMenuForPlan_ = false;
  bool exportMenuBuilt_ = false;
  // Where the focus went when the Export button, disabled while its export runs, gave it up.
  std::optional<QPointer<QWidget>> focusLentByExport_;
  std::vector<Subscription> modelWatches_;
  Subscription selectedFileWatch_;
};

}  // namespace vx::views
