#include "Vellumrix/Platform/Alert.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStyle>
#include <QThread>
#include <algorithm>

#include "Sillwork/MainBundle.h"
#include "Vellumrix/Model/Localization.h"

namespace vx::platform {
namespace {

AlertPictures& alertPictures() {
  static AlertPictures pictures;
  return pictures;
}

}  // namespace

void setAlertPictures(AlertPictures pictures) { alertPictures() = std::move(pictures); }

void drawAlertPictures(QMessageBox& box) {
  const AlertPictures& pictures = alertPictures();
  const qreal ratio = box.devicePixelRatio();
  // The sign goes straight onto its label: the box keeps its icon(), which says what kind it is.
  auto* signLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  if (const QIcon sign = pictures.sign ? pictures.sign(box.icon()) : QIcon(); signLabel && !sign.isNull()) {
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    signLabel->setPixmap(sign.pixmap(QSize(side, side), ratio));
  }
  for (QAbstractButton* button : box.buttons()) {
    if (button->icon().isNull() || !pictures.button) continue;
    if (const QIcon icon = pictures.button(box.standardButton(button)); !icon.isNull()) button->setIcon(icon);
  }
}

void fitAlert(QMessageBox& box) {
  drawAlertPictures(box);
  // A title bar's font is commonly a little larger and bolder than the window's; its buttons
  // and margins take about this much beside the title.
  constexpr int titleBarExtras = 170;
  QFont titleFont = box.font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + titleBarExtras;
  // The text column stands right of the icon: what the title needs beyond it comes from the text.
  const int icon = box.iconPixmap().isNull() ? 0 : box.iconPixmap().width() / box.iconPixmap().devicePixelRatio() + 40;
  const int width = std::max(alertTextWidth, titleWidth - icon);
  auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  auto* heading = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (QLabel* text = informative ? informative : heading) text->setMinimumWidth(width);
}

void runAlert(QMessageBox::Icon icon, const QString& title, const QString& message) {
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
  fitAlert(box);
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
