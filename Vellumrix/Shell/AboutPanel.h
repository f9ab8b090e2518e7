#pragma once
// The About panel: the icon, the name and version from the main bundle, and two lines of credits.
// Non-modal; the commands keep one and raise it when asked again.

#include <QDialog>
#include <QString>

namespace vx::shell {

// "Open and export old dBase, FoxPro and Project XML files", a line feed, and where to ask.
QString aboutCredits();

class AboutPanel : public QDialog {
 public:
  explicit AboutPanel(QWidget* parent = nullptr);
};

}  // namespace vx::shell
