#include "Vellumrix/Platform/QtFilePanels.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Platform/Alert.h"
#include "Vellumrix/Platform/StartFolder.h"
#include "VellumrixKit/DBF/FileReader.h"

namespace vx::platform {
namespace {

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::filesystem::path pathOf(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}
QString nameOf(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Where the next panel starts: where the last one ended.
QString& lastFolder() {
  static QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
  return folder;
}

// The given folder, else where the last panel ended: the first that answers as a folder in
// time, else the home folder. The window waits that long at most for a mount that stalls. A
// dialog is made with it: made without, it would first list the working folder.
QString startIn(const std::filesystem::path& directory) {
  auto folder =
      startFolder({directory, pathOf(lastFolder())}, FileReader::system().isFolder, std::chrono::milliseconds(500));
  return folder ? QFileInfo(nameOf(*folder)).absoluteFilePath() : QDir::homePath();
}

// A dialog of Qt's own, with the panel's message above everything else.
void prepare(QFileDialog& dialog, const std::string& message) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowModality(Qt::WindowModal);
  if (message.empty()) return;
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if (grid == nullptr) return;
  std::vector<std::tuple<QLayoutItem*, int, int, int, int>> items;
  while (grid->count() > 0) {
    int row, column, rows, columns;
    grid->getItemPosition(0, &row, &column, &rows, &columns);
    items.emplace_back(grid->takeAt(0), row, column, rows, columns);
  }
  auto* label = new QLabel(text(message), &dialog);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  grid->addWidget(label, 0, 0, 1, -1);
  for (auto& [item, row, column, rows, columns] : items) grid->addItem(item, row + 1, column, rows, columns);
}

// Files and folders alike are answers: the standard dialog would go into a chosen folder.
class OpenDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override {
    if (!selectedFiles().isEmpty()) QDialog::accept();
  }
};

// The name gets the type's extension before the question whether to replace a file.
class SaveDialog final : public QFileDialog {
 public:
  SaveDialog(QWidget* parent, const QString& directory, std::string extension)
      : QFileDialog(parent, QString(), directory), extension_(std::move(extension)) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return;
    const auto path = FilePanels::withExtension(pathOf(files.front()), extension_);
    const QFileInfo info(nameOf(path));
    if (info.isDir()) return QFileDialog::accept();  // goes into the folder
    if (info.exists() && !confirmReplace(info.fileName())) return;
    chosen = path;
    QDialog::accept();
  }

  std::optional<std::filesystem::path> chosen;

 private:
  bool confirmReplace(const QString& name) {
    QMessageBox box(QMessageBox::Warning, QString(),
                    text(localizedFormat("“%@” already exists. Do you want to replace it?", {name.toStdString()})),
                    QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(text(localized("Replacing it overwrites what it holds now.")));
    QPushButton* replace = box.addButton(text(localized("Replace")), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    drawAlertPictures(box);
    box.exec();
    return box.clickedButton() == static_cast<QAbstractButton*>(replace);
  }

  std::string extension_;
};

// Runs a panel over its window and leaves that window active again, however the panel closed.
// The window manager may hand the activation back while a popup of the panel's is still open (the
// name field's suggestions, when Return accepts the panel): Qt then drops it, and the window
// would take no keys until a menu opened.
int runPanel(QDialog& dialog) {
  const QPointer<QWidget> window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  const int result = dialog.exec();
  for (int left = 8; left > 0 && QApplication::activePopupWidget() != nullptr; --left) {
    QApplication::activePopupWidget()->close();
  }
  if (window.isNull()) return result;
  if (QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() != window) {
    QApplication::setActiveWindow(window);
  }
  window->activateWindow();
  return result;
}

}  // namespace

std::vector<std::filesystem::path> QtFilePanels::openFilesAndFolders(const std::string& message,
                                                                     const std::string& prompt) {
  OpenDialog dialog(QApplication::activeWindow(), QString(), startIn({}));
  prepare(dialog, message);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setLabelText(QFileDialog::Accept, text(prompt));
  if (runPanel(dialog) != QDialog::Accepted) return {};
  lastFolder() = dialog.directory().absolutePath();
  std::vector<std::filesystem::path> paths;
  for (const QString& file : dialog.selectedFiles()) paths.push_back(pathOf(file));
  return paths;
}

std::optional<std::filesystem::path> QtFilePanels::chooseFolder(const std::string& message, const std::string& prompt,
                                                                const std::filesystem::path& directory) {
  QFileDialog dialog(QApplication::activeWindow(), QString(), startIn(directory));
  prepare(dialog, message);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setLabelText(QFileDialog::Accept, text(prompt));
  if (runPanel(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return pathOf(dialog.selectedFiles().front());
}

std::optional<std::filesystem::path> QtFilePanels::save(const std::filesystem::path& directory,
                                                        const std::filesystem::path& proposedName,
                                                        const SaveType& type) {
  // A folder that has gone since (or none at all) leaves the panel where the last one ended.
  SaveDialog dialog(QApplication::activeWindow(), startIn(directory), type.extension);
  prepare(dialog, {});
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);  // asked above, for the name with its extension
  dialog.setNameFilter(text(type.description) + QStringLiteral(" (*.") + text(type.extension) + QStringLiteral(")"));
  dialog.selectFile(nameOf(proposedName));
  if (runPanel(dialog) != QDialog::Accepted || !dialog.chosen) return std::nullopt;
  lastFolder() = dialog.directory().absolutePath();
  return dialog.chosen;
}

void QtFilePanels::alert(const std::string& title, const std::string& message) {
  runAlert(QMessageBox::Warning, text(title), text(message));
}

}  // namespace vx::platform
