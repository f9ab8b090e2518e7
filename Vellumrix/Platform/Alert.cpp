#include "Vellumrix/Platform/Alert.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include "Sillwork/MainBundle.h"
#include "Vellumrix/Model/Localization.h"

namespace vx::platform {

void runAlert(QMessageBox::Icon icon, const QString& title, const QString& message) {
  constexpr int textWidth = 320;
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(sillwork::MainBundle::main().shownName()));
  box.setIcon(icon);
  box.setTextFormat(Qt::PlainText);
  box.setText(title);
  box.setInformativeText(message);
  for (auto* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  if (auto* heading = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
  }
  if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
    informative->setMinimumWidth(textWidth);
  }
  box.addButton(QString::fromStdString(localized("OK")), QMessageBox::AcceptRole);
  if (QThread::currentThread()->loopLevel() > 0) {
    box.exec();
    return;
  }
  // The program's event loop has ended (a quit waiting for an export): a new one may be told to
  // end at once, and the alert would vanish unread.
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  while (box.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vx::platform
