#pragma once
// Alerts. runAlert: one with no window of the program's under it (a window would carry its own),
// titled with the program's name, its title as a heading, its message wrapping at a comfortable
// width, plain text whatever it holds, one "OK", run modally. fitAlert: the widths every alert
// of the program keeps, on whichever window it stands.

#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <functional>

namespace vx::platform {

// The pictures of alerts, drawn at any size so that they stay sharp on a scaled screen: the sign
// beside the text and the icons of standard buttons. The views give the program's own symbols;
// where a picture is null the style's stands.
struct AlertPictures {
  std::function<QIcon(QMessageBox::Icon)> sign;
  std::function<QIcon(QMessageBox::StandardButton)> button;
};
void setAlertPictures(AlertPictures pictures);

// Gives `box` those pictures, drawn for its screen: the sign and, where the style shows icons on
// buttons, the buttons' icons. Call once its icon and buttons are set.
void drawAlertPictures(QMessageBox& box);

void runAlert(QMessageBox::Icon icon, const QString& title, const QString& message);

// The width a message wraps at, in pixels.
constexpr int alertTextWidth = 400;

// Makes `box` wide enough for its window title beside a window manager's buttons, and its
// message wrap at alertTextWidth rather than every few words; draws its pictures. Call once its
// texts and buttons are set.
void fitAlert(QMessageBox& box);

}  // namespace vx::platform
