#pragma once
// Work under way with no known end: a busy bar over a line of text, centred.

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace vx::views {

class ProgressView : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressView(const QString& text = {}, QWidget* parent = nullptr);

  // Shown as written (plain text); empty hides the line.
  void setText(const QString& text);
  QString text() const;

 private:
  QProgressBar* bar_;
  QLabel* text_;
};

}  // namespace vx::views
