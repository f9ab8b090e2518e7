// An alert on a screen scaled to 200 %: its sign and its buttons' icons are drawn for that
// screen, not small bitmaps scaled up. In a program of its own: the scale is the application's,
// fixed before it starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>

#include "Vellumrix/Platform/Alert.h"
#include "Vellumrix/Views/Symbols.h"

namespace vx::views {
namespace {

const bool scaled = [] {
  qputenv("QT_SCALE_FACTOR", "2");
  return true;
}();

// A desktop whose dialog buttons carry icons.
class IconButtonsStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

TEST(ScaledAlert, ItsSignAndButtonIconsAreTheProgramsSymbolsDrawnForTheScreen) {
  ASSERT_TRUE(scaled);
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
  QApplication::setStyle(new IconButtonsStyle);
  platform::setAlertPictures(symbolAlertPictures());
  for (auto kind : {QMessageBox::Warning, QMessageBox::Information}) {
    QMessageBox box(kind, "Something went wrong", "The disk is full.", QMessageBox::Ok | QMessageBox::Cancel);
    platform::fitAlert(box);
    EXPECT_EQ(box.icon(), kind) << "the box still says what kind it is";
    auto* sign = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    ASSERT_NE(sign, nullptr);
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    EXPECT_EQ(sign->pixmap().devicePixelRatio(), 2.0) << kind;
    EXPECT_EQ(sign->pixmap().size(), QSize(side, side) * 2) << kind;
    EXPECT_EQ(box.button(QMessageBox::Ok)->icon().name(), "checkmark");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->icon().name(), "xmark");
  }
  // Where the style shows buttons without icons, they stay without.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QMessageBox plain(QMessageBox::Warning, "Something went wrong", "The disk is full.", QMessageBox::Ok);
  platform::fitAlert(plain);
  EXPECT_TRUE(plain.button(QMessageBox::Ok)->icon().isNull());
  platform::setAlertPictures({});
}

}  // namespace
}  // namespace vx::views
