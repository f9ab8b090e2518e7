#pragma once
// The accessory of the table view's "Code page" card: a pull-down whose label says which code
// page the table is read in and where that came from, and whose items read the table again in
// another page (the chosen page becomes the user's choice).

#include <QToolButton>
#include <cstdint>
#include <memory>

#include "VellumrixKit/DBF/CodePageSource.h"

namespace vx {
class AppModel;
class OpenedFile;
}  // namespace vx

namespace vx::views {

class CodePageMenu : public QToolButton {
  Q_OBJECT

 public:
  CodePageMenu(std::shared_ptr<OpenedFile> file, std::int64_t current, CodePageSource source, AppModel& model,
               QWidget* parent = nullptr);

  // "UTF-8 · from its .cpg file · Change", "1252 · guessed · Change".
  static QString label(std::int64_t current, CodePageSource source);

  // In a narrow card the label is cut with an ellipsis.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vx::views
