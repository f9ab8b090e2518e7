#pragma once
// Symbols of our own drawing, known by the names the views use ("tablecells", "folder", "eye"…).
// Each is a line drawing on a 24 × 24 grid, so it stays crisp at any size.

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <optional>
#include <string_view>
#include <vector>

#include "Vellumrix/Platform/Alert.h"
#include "Vellumrix/Views/Look.h"

class QPainter;

namespace vx::views {

bool hasSymbol(std::string_view name);
std::vector<std::string_view> symbolNames();

// Draws the symbol centred in rect, as large as fits; an unknown name draws nothing.
void paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color);

// An icon that draws the symbol at every size: in a fixed colour when given one, else in the
// palette's text colour; greyed when disabled.
QIcon symbolIcon(std::string_view name, std::optional<QColor> color = std::nullopt);
QIcon symbolIcon(std::string_view name, Tint tint);

// Alerts' signs and button icons in these symbols.
platform::AlertPictures symbolAlertPictures();

// A pixmap for the given device pixel ratio.
QPixmap symbolPixmap(std::string_view name, int side, const QColor& color, qreal devicePixelRatio = 1.0);

// A decorative symbol in a fixed frame, hidden from accessibility.
class SymbolView : public QWidget {
  Q_OBJECT

 public:
  SymbolView(std::string_view name, Tint tint, int side, QWidget* parent = nullptr);

  void setSymbol(std::string_view name);
  void setTint(Tint tint, qreal opacity = 1.0);
  // The width kept for the symbol, which is centred in it; the default is the symbol's side.
  void setFrameWidth(int width);

  std::string_view symbol() const { return name_; }
  Tint tint() const { return tint_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string_view name_;
  Tint tint_;
  qreal opacity_ = 1.0;
  int side_;
  int frameWidth_;
};

}  // namespace vx::views
