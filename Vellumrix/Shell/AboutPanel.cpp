/*
 * Builds the About dialog from top to bottom in its constructor: icon, bold program name, version
 * and credits, in one vertical layout that also fixes the dialog's size. The name and version are
 * read from the main bundle at construction, and the title, version line and credits go through
 * localization.
 */
#include "Vellumrix/Shell/AboutPanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Sillwork/MainBundle.h"
#include "Vellumrix/BuildSettings.h"
#include "Vellumrix/Model/Localization.h"
#include "Vellumrix/Shell/AppIcon.h"
#include "Vellumrix/Shell/ProgramBundle.h"
#include "Vellumrix/Views/Look.h"

namespace vx::shell {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

QString bundleName() {
  const auto& bundle = sillwork::MainBundle::main();
  // Falls back from the display name to the bundle name, then to the process name.
  return qtext(bundle.displayName.value_or(bundle.name.value_or(bundle.processName)));
}

QLabel* centredLabel(const QString& text, views::TextStyle style, bool bold = false) {
  auto* label = views::plainLabel(text, style);
  views::setTextStyle(label, style, bold);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

QString aboutCredits() {
  // The address is part of the key: a translation may place it where its sentence needs it.
  const auto second =
      "Your files stay on this computer and are never changed. Questions: " + supportMailAddress(build::supportMailURL);
  return qtext(localized("Open and export old dBase, FoxPro and Project XML files")) + QLatin1Char('\n') +
         qtext(localized(second));
}

AboutPanel::AboutPanel(QWidget* parent) : QDialog(parent) {
  setWindowTitle(qtext(localized("About Vellumrix")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 24, 28, 24);
  layout->setSpacing(6);

  auto* icon = new QLabel;
  icon->setTextFormat(Qt::PlainText);
  icon->setPixmap(appIcon().pixmap(96, 96));
  icon->setAlignment(Qt::AlignHCenter);
  layout->addWidget(icon);
  layout->addSpacing(6);
  layout->addWidget(centredLabel(bundleName(), views::TextStyle::title3, true));
  // A missing short version becomes an empty string, so the line is still added.
  const auto version = sillwork::MainBundle::main().shortVersion.value_or("");
  layout->addWidget(centredLabel(qtext(localizedFormat("Version %@", {version})), views::TextStyle::footnote));
  layout->addSpacing(10);

  auto* credits = centredLabel(aboutCredits(), views::TextStyle::subheadline);
  QPalette palette = credits->palette();
  // Each group takes its own placeholder colour, so the credits stay dimmed when the panel isn't
  // the active window.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::PlaceholderText));
  }
  credits->setPalette(palette);
  credits->setObjectName(QStringLiteral("credits"));
  // Where the focus starts: a reader hears the panel's title, then the credits; the address can
  // be selected and copied, by mouse or by keys.
  credits->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Set after the interaction flags, because QLabel changes its focus policy when those are set.
  // StrongFocus lets Tab reach the credits as well as a click.
  credits->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(credits);
  credits->setFocus();

  credits->setMinimumWidth(330);  // each sentence on one line
  // Holds the dialog at the layout's size hint, so the user can't resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vx::shell
