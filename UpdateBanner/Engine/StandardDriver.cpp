/*
 * Shows offers, running checks and messages as small Qt dialogs and turns the user's click into a
 * call of the action that came with the step. A step builds its window, connects the buttons and
 * hands the dialog to present, which replaces whatever was open, so there is one window at a time.
 * Both buttons and dismissal go through finish, which closes the window and then runs the action.
 * A window closed by the driver itself leaves its action uncalled.
 */
#include "UpdateBanner/Engine/StandardDriver.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>

#include "UpdateBanner/Engine/ProgramFacts.h"
#include "UpdateBanner/Engine/ShownNotes.h"
#include "UpdateBanner/Engine/UpdaterWindowMark.h"

namespace updateengine {
namespace {

constexpr int contentWidth = 400;
constexpr int iconSize = 64;
constexpr int notesBoxHeight = 180;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QLabel* plainLabel(const QString& text) {
  auto* label = new QLabel(text);
  // Texts from the feed end up here too; as plain text, tags in them are shown as typed instead of
  // being interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setFixedWidth(contentWidth);
  return label;
}

QLabel* headingLabel(const QString& text) {
  QLabel* label = plainLabel(text);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.15);
  label->setFont(font);
  return label;
}

// A window of the engine: the application's icon beside a column of texts, buttons below.
struct Window {
  QDialog* dialog;
  QVBoxLayout* column;
  QHBoxLayout* buttons;
};

Window makeWindow(const QString& heading) {
  auto* dialog = new QDialog;
  // The dialog has no parent, so closing it is what frees it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Software Update"));
  markUpdaterWindow(dialog);
  auto* outer = new QHBoxLayout(dialog);
  // The dialog keeps to the size its contents ask for and cannot be resized by the user.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  outer->setSpacing(16);
  if (const QIcon icon = QGuiApplication::windowIcon(); !icon.isNull()) {
    auto* image = new QLabel;
    image->setPixmap(icon.pixmap(iconSize, iconSize));
    outer->addWidget(image, 0, Qt::AlignTop);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  outer->addLayout(column);
  column->addWidget(headingLabel(heading));
  auto* buttons = new QHBoxLayout;
  // This spacing and the button row must stay the column's last two items, because addText inserts
  // at count() - 2. With heading, spacing and buttons the count is 3, so the first text lands at
  // index 1, right under the heading.
  column->addSpacing(8);
  column->addLayout(buttons);
  return {dialog, column, buttons};
}

// Texts go above the buttons.
void addText(const Window& window, QWidget* widget) { window.column->insertWidget(window.column->count() - 2, widget); }

QPushButton* addButton(const Window& window, const QString& title) {
  auto* button = new QPushButton(title);
  // In a dialog, push buttons are auto-default, and a focused one would take over the Enter key.
  // Turned off, Enter stays with the button made default explicitly.
  button->setAutoDefault(false);
  window.buttons->addWidget(button);
  return button;
}

std::string lowercase(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // outside ASCII can have where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

QString offerHeading(const UpdateItem& item, const QString& appName) {
  return (item.critical ? QStringLiteral("An important update to %1 is available")
                        : QStringLiteral("A new version of %1 is available"))
      .arg(appName);
}

QString offerBody(const UpdateItem& item, const std::string& currentVersion) {
  // Both versions go into one arg() call, which fills the places in a single pass, so a "%2"
  // inside the first version is not replaced by the second.
  QString body =
      currentVersion.empty()
          ? QStringLiteral("Version %1 is out.").arg(qs(item.displayVersion))
          : QStringLiteral("Version %1 is out; you have %2.").arg(qs(item.displayVersion), qs(currentVersion));
  return body + (item.informationOnly ? QStringLiteral(" Learn More opens its page in your browser.")
                                      : QStringLiteral(" Install opens its download page in your browser."));
}

}  // namespace

StandardDriver::Options StandardDriver::Options::forProgram(NotesText notesText) {
  const ProgramFacts facts = programFacts();
  return {facts.name, facts.version, std::move(notesText)};
}

StandardDriver::StandardDriver(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

// An open window goes with the driver, and its action is not called.
StandardDriver::~StandardDriver() { closeWindow(); }

QWidget* StandardDriver::window() const { return window_; }

std::string StandardDriver::notesOf(const UpdateItem& item) const {
  // A supplied notesText decides alone, and gets the description and format even when they are
  // absent.
  if (options_.notesText) return options_.notesText(item.description, item.descriptionFormat);
  // Without notesText, only notes with a stated format other than HTML are shown; "HTML" and
  // "html" count the same. Empty text makes offerFound leave out the notes box.
  if (!item.description || !item.descriptionFormat || lowercase(*item.descriptionFormat) == "html") return {};
  return QString::fromStdString(*item.description).trimmed().toStdString();
}

void StandardDriver::offerFound(const UpdateItem& item, const UpdateState&, ReplyAction reply) {
  const Window window = makeWindow(offerHeading(item, qs(options_.appName)));
  addText(window, plainLabel(offerBody(item, options_.currentVersion)));
  if (const std::string notes = notesOf(item); !notes.empty()) {
    addText(window, plainLabel(QStringLiteral("Release notes:")));
    auto* box = new QPlainTextEdit;
    box->setFixedSize(contentWidth, notesBoxHeight);  // first: the text is laid out as it is set
    showNotes(*box, qs(notes));
    // Called for its effect, not its result: it turns the scroll bar on when the notes need more
    // than the box, whose height stays fixed.
    notesHeight(*box, notesBoxHeight);
    addText(window, box);
  }
  // Given a reply value, makes the click handler for it. The handler holds its own copy of reply,
  // since the click comes long after this method has returned.
  const auto answer = [this, reply](UpdateReply value) {
    return [this, reply, value] { finish([reply, value] { reply(value); }); };
  };
  if (!item.informationOnly) {
    connect(addButton(window, QStringLiteral("Skip This Version")), &QPushButton::clicked, this,
            answer(UpdateReply::skip));
  }
  window.buttons->addStretch();
  connect(addButton(window, QStringLiteral("Later")), &QPushButton::clicked, this, answer(UpdateReply::later));
  // Learn More sends the same install reply as Install; only the title differs.
  QPushButton* install =
      addButton(window, item.informationOnly ? QStringLiteral("Learn More") : QStringLiteral("Install"));
  install->setDefault(true);
  connect(install, &QPushButton::clicked, this, answer(UpdateReply::install));
  present(window.dialog, [reply] { reply(UpdateReply::later); });
}

void StandardDriver::userCheckStarted(CancelAction cancel) {
  const Window window = makeWindow(QStringLiteral("Checking for updates…"));
  auto* progress = new QProgressBar;
  // An empty range makes the bar show activity without a percentage, as the length of a check is
  // unknown.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedWidth(contentWidth);
  addText(window, progress);
  window.buttons->addStretch();
  connect(addButton(window, QStringLiteral("Cancel")), &QPushButton::clicked, this, [this, cancel] { finish(cancel); });
  // Dismissing the window cancels the check, just as the button does.
  present(window.dialog, cancel);
}

void StandardDriver::noUpdateFound(const UpdateError& error, AcknowledgeAction acknowledge) {
  showMessage(QStringLiteral("You’re up to date"), error, std::move(acknowledge));
}

void StandardDriver::updaterError(const UpdateError& error, AcknowledgeAction acknowledge) {
  showMessage(QStringLiteral("Couldn’t check for updates"), error, std::move(acknowledge));
}

void StandardDriver::showMessage(const QString& heading, const UpdateError& error, AcknowledgeAction acknowledge) {
  const Window window = makeWindow(heading);
  addText(window, plainLabel(qs(error.message)));
  window.buttons->addStretch();
  QPushButton* ok = addButton(window, QStringLiteral("OK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this, acknowledge] { finish(acknowledge); });
  // Dismissal acknowledges the message, the same as OK.
  present(window.dialog, acknowledge);
}

void StandardDriver::updateInFocus() {
  if (!window_) return;
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void StandardDriver::dismissInstallation() { closeWindow(); }

// Escape and the title bar's close button dismiss the window as its mildest answer.
void StandardDriver::present(QDialog* window, std::function<void()> onDismissed) {
  // The earlier window's action is not run: when an offer follows a check, the progress window
  // goes without calling cancel.
  closeWindow();
  window_ = window;
  connect(window, &QDialog::rejected, this, [this, onDismissed] { finish(onDismissed); });
  // This is also the first show. It does not block, so the step returns to its caller and the
  // answer arrives later.
  updateInFocus();
}

// Closes the window without answering for it.
void StandardDriver::closeWindow() {
  // Cleared before closing, so a nested call finds no window and returns.
  QDialog* window = std::exchange(window_, nullptr);
  if (window == nullptr) return;
  // Closing a visible dialog rejects it. Still connected, that signal would run the dismissal
  // action, and a window the driver replaced would answer "later" or cancel.
  disconnect(window, nullptr, this, nullptr);
  window->close();
}

// The window goes first: the action may well start the next step.
void StandardDriver::finish(std::function<void()> action) {
  // The action was passed by value, so it stays usable whatever closing does to the dialog and its
  // connections.
  closeWindow();
  if (action) action();
}

}  // namespace updateengine
