#pragma once
// The accessory of the table view's "Code page" card: a pull-down whose label says which code
// page the table is read in and where that came from, and whose items read the table again in
// another page (the chosen page becomes the user's choice).

#include <QToolButton>
#include <cstdint>
#include <memory>
#include <string>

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

  // The label shown in a room so wide: whole; else with where the page came from cut
  // ("1252 · from t… · Change"); at the least "1252 · Change".
  QString labelFitting(int room) const;

  // Room for the shortest label.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static std::string pageText(std::int64_t current);
  QString shortestLabel() const;
  int chromeWidth() const;

  std::string page_;
  std::string source_;
};

}  // namespace vx::views
