#include "Vellumrix/Views/MainView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include "Vellumrix/Model/ExportFormat.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Platform/Alert.h"
#include "Vellumrix/Views/FileDetail.h"
#include "Vellumrix/Views/FileList.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/ProminentButton.h"
#include "Vellumrix/Views/StartView.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"
#include "Vellumrix/Views/WelcomeView.h"
#include "Vellumrix/Views/WindowOpening.h"

namespace vx::views {

// A dashed rounded rectangle inset from the window's edges; clicks and drops pass through it.
class DropHighlight final : public QWidget {
 public:
  explicit DropHighlight(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    constexpr qreal inset = 8, lineWidth = 3, radius = 14;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(Tint::accent, palette()), lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({8 / lineWidth, 6 / lineWidth});  // Qt counts dashes in line widths
    painter.setPen(pen);
    // Stroked inside the shape: the line's outer edge lies on the inset rectangle.
    const qreal half = lineWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset + half, inset + half, -inset - half, -inset - half),
                            radius - half, radius - half);
  }
};

namespace {

constexpr int sidebarMinimum = 220, sidebarIdeal = 250, sidebarMaximum = 380;

bool isDragEvent(const QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: return true;
    default: return false;
  }
}

// The path of a local file URL, percent-decoded as bytes; none for any other address.
std::optional<std::filesystem::path> localPath(QByteArray uri) {
  const int colon = uri.indexOf(':');
  if (colon < 0 || uri.left(colon).toLower() != "file") return std::nullopt;
  QByteArray rest = uri.mid(colon + 1);
  if (rest.startsWith("//")) {
    const int slash = rest.indexOf('/', 2);
    const QByteArray host = rest.mid(2, slash < 0 ? -1 : slash - 2);
    if (!host.isEmpty() && host.toLower() != "localhost") return std::nullopt;
    rest = slash < 0 ? QByteArray() : rest.mid(slash);
  }
  const int end = rest.indexOf('#');  // a fragment is no part of a file's path
  const QByteArray path = QByteArray::fromPercentEncoding(end < 0 ? rest : rest.left(end));
  if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
  return std::filesystem::path(path.toStdString());
}

}  // namespace

std::vector<std::filesystem::path> droppedPaths(const QMimeData& data) {
  std::vector<std::filesystem::path> paths;
  for (QByteArray line : data.data(QStringLiteral("text/uri-list")).split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (auto path = localPath(line)) paths.push_back(std::move(*path));
  }
  return paths;
}

QString literalWindowTitle(const QString& title) {
  QString escaped = title;
  return escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

MainView::MainView(AppModel& model, QWidget* parent)
    : QMainWindow(parent),
      model_(model),
      split_(new QSplitter(Qt::Horizontal, this)),
      fileList_(new FileList(model, split_)),
      subtitle_(plainLabel(QString(), TextStyle::body)),
      highlight_(new DropHighlight(this)) {
  fileList_->setMinimumWidth(sidebarMinimum);
  fileList_->setMaximumWidth(sidebarMaximum);
  split_->addWidget(fileList_);
  split_->setCollapsible(0, false);
  split_->setChildrenCollapsible(false);
  setCentralWidget(split_);
  setAcceptDrops(true);
  qApp->installEventFilter(this);
  makeToolbar();
  observeModel();
  showSelection();
  split_->setSizes({sidebarIdeal, 10000});
  modal_.schedule();
}

MainView::~MainView() { qApp->removeEventFilter(this); }

QWidget* MainView::dropHighlight() const { return highlight_; }

void MainView::makeToolbar() {
  auto* bar = addToolBar(uiText("Toolbar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->toggleViewAction()->setVisible(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->setIconSize(QSize(18, 18));
  setContextMenuPolicy(Qt::NoContextMenu);

  subtitle_->setContentsMargins(8, 0, 8, 0);
  setForeground(subtitle_, Tint::secondary);
  bar->addWidget(subtitle_);
  auto* spacer = new QWidget(bar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bar->addWidget(spacer);

  openAction_ = bar->addAction(symbolIcon("folder"), uiText("Open"), [this] { model_.showOpenPanel(); });
  openAction_->setToolTip(uiText("Open old files or a folder of them (Ctrl+O)"));

  exportMenu_ = new QMenu(this);
  exportButton_ = new QToolButton(bar);
  exportButton_->setIcon(symbolIcon("square.and.arrow.up"));
  exportButton_->setText(uiText("Export"));
  exportButton_->setToolTip(uiText("Save the rows shown as Excel, CSV or SQLite"));
  exportButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  exportButton_->setPopupMode(QToolButton::InstantPopup);
  exportButton_->setMenu(exportMenu_);
  // The menu's arrow beside the title, not under its last letter.
  exportButton_->setStyleSheet(
      QStringLiteral("QToolButton { padding-right: 16px; }"
                     "QToolButton::menu-indicator { subcontrol-origin: padding;"
                     " subcontrol-position: center right; right: 3px; }"));
  bar->addWidget(exportButton_);

  recordDetailsAction_ = bar->addAction(symbolIcon("sidebar.right"), uiText("Record Details"),
                                        [this] { model_.setShowInspector(!model_.showInspector()); });
  recordDetailsAction_->setToolTip(uiText("Show or hide the selected record’s details"));
}

void MainView::observeModel() {
  using P = AppModel::Property;
  modelWatches_.push_back(model_.observe(P::selectionID, [this] { selection_.schedule(); }));
  modelWatches_.push_back(model_.observe(P::files, [this] { selection_.schedule(); }));
  modelWatches_.push_back(model_.observe(P::exporting, [this] { updateToolbar(); }));
  for (P property : {P::sheet, P::problem, P::exportNote}) {
    modelWatches_.push_back(model_.observe(property, [this] { modal_.schedule(); }));
  }
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) refreshAvailability();
  });
}

// The selected file, its kind and state decide the title, subtitle, toolbar and detail.
void MainView::watchSelectedFile() {
  selectedFileWatch_.reset();
  if (!shownFile_) return;
  selectedFileWatch_ = shownFile_->observeChanges([this](OpenedFile::Property property) {
    if (property != OpenedFile::Property::folder) selection_.schedule();
  });
}

void MainView::showSelection() {
  std::shared_ptr<OpenedFile> file = model_.selectedFile();
  if (file != shownFile_ || detail_ == nullptr) {
    shownFile_ = std::move(file);
    watchSelectedFile();
    showDetail();
  }
  setWindowTitle(shownFile_ ? literalWindowTitle(qtext(fileNameText(shownFile_->url()))) : QStringLiteral("Vellumrix"));
  subtitle_->setText(shownFile_ ? qtext(displayName(shownFile_->kind())) : QString());
  updateToolbar();
}

// A new detail for each file selected: nothing of the last one's view state carries over.
void MainView::showDetail() {
  QWidget* next = shownFile_ ? static_cast<QWidget*>(new FileDetail(shownFile_, model_))
                             : static_cast<QWidget*>(new StartView(model_));
  if (detail_ != nullptr) {
    split_->replaceWidget(1, next);
    delete detail_;
  } else {
    split_->addWidget(next);
  }
  split_->setStretchFactor(1, 1);
  detail_ = next;
}

void MainView::updateToolbar() {
  const bool hasGrid = shownFile_ && shownFile_->grid() != nullptr;
  setExportEnabled(hasGrid && !model_.exporting());
  recordDetailsAction_->setEnabled(hasGrid);
  rebuildExportMenu(shownFile_ && shownFile_->planDocument() != nullptr);
}

// A disabled focus widget passes the focus on (to the search field): an export started from the
// button's menu gives it back to the button when it ends, unless the user has moved on.
void MainView::setExportEnabled(bool enabled) {
  const bool hadFocus = focusWidget() == exportButton_;
  exportButton_->setEnabled(enabled);
  if (!enabled && hadFocus) focusLentByExport_ = QPointer<QWidget>(focusWidget());
  if (!enabled || !focusLentByExport_) return;
  if (focusWidget() == focusLentByExport_->data()) exportButton_->setFocus(Qt::OtherFocusReason);
  focusLentByExport_.reset();
}

void MainView::rebuildExportMenu(bool plan) {
  if (exportMenuBuilt_ && plan == exportMenuForPlan_) return;
  exportMenuBuilt_ = true;
  exportMenuForPlan_ = plan;
  exportMenu_->clear();
  for (ExportFormat format : allExportFormats) {
    exportMenu_->addAction(qtext(menuTitle(format)), [this, format] { model_.exportRows(format); });
  }
  if (!plan) return;
  exportMenu_->addSeparator();
  exportMenu_->addAction(uiText("Gantt Chart as PDF…"), [this] { model_.exportGanttPDF(); });
}

void MainView::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // This window's opener becomes the process-wide one, each time it comes on screen.
  appOpenWindow() = environmentOpenWindow();
  modal_.schedule();
}

void MainView::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  highlight_->setGeometry(rect());
  placeSheet();
}

void MainView::setDropping(bool dropping) {
  if (dropping) {
    highlight_->setGeometry(rect());
    highlight_->raise();
  }
  highlight_->setVisible(dropping);
}

void MainView::dragEnterEvent(QDragEnterEvent* event) {
  if (droppedPaths(*event->mimeData()).empty()) return event->ignore();
  event->acceptProposedAction();
  setDropping(true);
}

void MainView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void MainView::dragLeaveEvent(QDragLeaveEvent*) { setDropping(false); }

void MainView::dropEvent(QDropEvent* event) {
  setDropping(false);
  auto paths = droppedPaths(*event->mimeData());
  if (paths.empty()) return event->ignore();
  event->acceptProposedAction();
  // Accepted at once; the files open on the next turn of the event loop.
  QMetaObject::invokeMethod(
      this, [this, paths = std::move(paths)]() mutable { model_.open(std::move(paths)); }, Qt::QueuedConnection);
}

// Drags over any part of the window are the window's: no child (a search field included) takes
// a drop for itself.
bool MainView::eventFilter(QObject* watched, QEvent* event) {
  if (!isDragEvent(event) || watched == this || !watched->isWidgetType())
    return QMainWindow::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this) return false;
  switch (event->type()) {
    case QEvent::DragEnter: dragEnterEvent(static_cast<QDragEnterEvent*>(event)); break;
    case QEvent::DragMove: dragMoveEvent(static_cast<QDragMoveEvent*>(event)); break;
    case QEvent::DragLeave: dragLeaveEvent(static_cast<QDragLeaveEvent*>(event)); break;
    default: dropEvent(static_cast<QDropEvent*>(event)); break;
  }
  return true;
}

// One at a time, the problem first: the sheet, then "Something went wrong", then "Export saved".
void MainView::presentModal() {
  if (!isVisible()) return;  // shown when the window opens
  presentSheet();
  if (sheet_) return;
  if (alert_) {
    const auto& text = alertIsProblem_ ? model_.problem() : model_.exportNote();
    if (text) return alert_->setInformativeText(qtext(*text));
    alert_->close();  // its property was cleared elsewhere
  }
  if (model_.problem()) return presentAlert(true);
  if (model_.exportNote()) presentAlert(false);
}

void MainView::presentSheet() {
  const bool wanted = model_.sheet() == Sheet::welcome;
  if (sheet_ && !wanted) sheet_->close();
  if (sheet_ || !wanted) return;
  auto* sheet = new WelcomeView(model_, this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowModality(Qt::WindowModal);
  sheetDressing()(sheet);
  connect(sheet, &QDialog::finished, this, [this] {
    // Gone for the next turn already, though deleted later: an alert its own button caused
    // (a settings save that failed) must not wait behind it.
    sheet_ = nullptr;
    model_.setSheet(std::nullopt);
    modal_.schedule();
    // Into the window the welcome led to, not the file list's empty rows.
    if (auto* start = qobject_cast<StartView*>(detail_)) start->openButton()->setFocus(Qt::OtherFocusReason);
  });
  sheet_ = sheet;
  placeSheet();
  sheet->open();
}

// Centred over this window, and again whenever it moves or is resized: the window manager may
// place the window only after the sheet first shows.
void MainView::placeSheet() {
  if (!sheet_) return;
  QRect frame(QPoint(), sheet_->frameGeometry().size());
  frame.moveCenter(frameGeometry().center());
  sheet_->move(frame.topLeft());
}

void MainView::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  placeSheet();
}

void MainView::presentAlert(bool problem) {
  auto* box =
      new QMessageBox(problem ? QMessageBox::Warning : QMessageBox::Information,
                      uiText(problem ? "Something went wrong" : "Export saved"), QString(), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  // The title heads the box too (a window title alone may not show); the message is the
  // model's sentence, plain text whatever it holds.
  box->setTextFormat(Qt::PlainText);
  box->setText(box->windowTitle());
  box->setInformativeText(qtext(*(problem ? model_.problem() : model_.exportNote())));
  if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
    title->setFont(views::font(TextStyle::headline));
  if (auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    message->setTextFormat(Qt::PlainText);
  }
  box->button(QMessageBox::Ok)->setText(uiText("OK"));
  platform::fitAlert(*box);
  connect(box, &QMessageBox::finished, this, [this, problem] {
    // OK, Escape or closing the window: the property goes back to none.
    if (problem) {
      model_.setProblem(std::nullopt);
    } else {
      model_.setExportNote(std::nullopt);
    }
    modal_.schedule();
  });
  alert_ = box;
  alertIsProblem_ = problem;
  box->open();
}

void MainView::refreshAvailability() {
  const ai::AIAvailability now = model_.services().ai->availability();
  if (!(now == model_.aiStatus())) model_.setAIStatus(now);
}

}  // namespace vx::views
