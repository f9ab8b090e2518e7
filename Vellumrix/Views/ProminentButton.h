#pragma once
// The one button of a view that says what to do next: filled with the accent colour, its text
// and symbol in the colour that reads on it.

#include <QPushButton>
#include <optional>
#include <string_view>

namespace vx::views {

class ProminentButton : public QPushButton {
  Q_OBJECT

 public:
  enum class ControlSize { regular, large };

  ProminentButton(const QString& text, std::optional<std::string_view> symbol = std::nullopt,
                  ControlSize size = ControlSize::regular, QWidget* parent = nullptr);

  std::string_view symbol() const { return symbol_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int symbolSide() const;

  std::string_view symbol_;
  ControlSize size_;
};

}  // namespace vx::views
