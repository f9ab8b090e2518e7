/*
 * Hands files and addresses to the desktop through Qt. Revealing a file goes first to the file
 * manager over the session bus, and falls back to opening the parent folder when there is no bus
 * or the call returns an error. Both routes spell the path with the same percent-encoding, and
 * callers reach the implementation through one replaceable process-wide pointer.
 */
#include "Vellumrix/Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QUrl>

namespace vx::platform {
namespace {

std::shared_ptr<Workspace>& installed() {
  static std::shared_ptr<Workspace> workspace = std::make_shared<QtWorkspace>();
  return workspace;
}

void openFolderOf(const std::filesystem::path& file) {
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(fileURL(file.parent_path()))));
}

}  // namespace

Workspace& Workspace::shared() { return *installed(); }

void Workspace::install(std::shared_ptr<Workspace> workspace) { installed() = std::move(workspace); }

std::string fileURL(const std::filesystem::path& path) {
  const QByteArray bytes = QByteArray::fromStdString(path.native());
  return "file://" + bytes.toPercentEncoding("/").toStdString();
}

void QtWorkspace::revealInFileManager(const std::filesystem::path& file) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return openFolderOf(file);
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("/org/freedesktop/FileManager1"),
                                                    QStringLiteral("org.freedesktop.FileManager1"),
                                                    QStringLiteral("ShowItems"));
  call << QStringList{QString::fromLatin1(fileURL(file))} << QString();
  // Asynchronous: a file manager that is slow to start never holds up the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, file] {
    if (watcher->isError()) openFolderOf(file);
    // The watcher has no parent, so it must delete itself once the reply is in.
    watcher->deleteLater();
  });
}

void QtWorkspace::openAddress(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

}  // namespace vx::platform
