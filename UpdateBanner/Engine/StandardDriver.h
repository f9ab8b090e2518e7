#pragma once
// The engine's own windows: one at a time, never modal, plain text, each carrying the engine's
// mark. They show a check the user started, an offer, "no update found" and errors; the steps
// the feed engine never takes (permission, release notes, download, extraction, installing)
// show nothing.

#include <QObject>
#include <QPointer>
#include <optional>
#include <string>

#include "UpdateBanner/Engine/UpdateUserDriver.h"

class QDialog;
class QWidget;

namespace updateengine {

class StandardDriver : public QObject, public UpdateUserDriver {
  Q_OBJECT

 public:
  // An offer's description as plain text, from the text and its format. Without one, only a
  // description marked as plain text is shown.
  using NotesText = std::function<std::string(const std::optional<std::string>& description,
                                              const std::optional<std::string>& format)>;

  struct Options {
    std::string appName;
    std::string currentVersion;
    NotesText notesText;

    // The program's: its name and version from the main bundle.
    static Options forProgram(NotesText notesText);
  };

  explicit StandardDriver(Options options, QObject* parent = nullptr);
  ~StandardDriver() override;

  // The window on screen now, or none.
  QWidget* window() const;

  void offerFound(const UpdateItem& item, const UpdateState& state, ReplyAction reply) override;
  bool answersUpdateInFocus() const override { return true; }
  void updateInFocus() override;
  void dismissInstallation() override;

  void downloadStarted(CancelAction) override {}
  void extractionStarted() override {}
  void readyToInstall(ReplyAction) override {}

  void permissionRequested(const PermissionRequest&, PermissionReplyAction) override {}
  void userCheckStarted(CancelAction cancel) override;
  void releaseNotesLoaded(const std::string&) override {}
  void releaseNotesFailed(const UpdateError&) override {}
  void noUpdateFound(const UpdateError& error, AcknowledgeAction acknowledge) override;
  void updaterError(const UpdateError& error, AcknowledgeAction acknowledge) override;
  void downloadLengthExpected(std::uint64_t) override {}
  void downloadDataReceived(std::uint64_t) override {}
  void extractionProgress(double) override {}
  void installing(bool, RetryAction) override {}
  void installedAndRelaunched(bool, AcknowledgeAction) override {}

 private:
  std::string notesOf(const UpdateItem& item) const;
  void showMessage(const QString& heading, const UpdateError& error, AcknowledgeAction acknowledge);
  void present(QDialog* window, std::function<void()> onDismissed);
  void closeWindow();
  void finish(std::function<void()> action);

  Options options_;
  QPointer<QDialog> window_;
};

}  // namespace updateengine
