#pragma once
// The detail column for one file, chosen by its state: the table view, the plan view, the
// information card, "Couldn’t Open …" with the failure, or "Reading …" while it loads. A new
// document (a reload) brings a fresh view; the main window makes a fresh FileDetail for each
// file selected.

#include <QWidget>
#include <memory>
#include <optional>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Views/FocusPlace.h"

namespace vx::views {

class FileDetail final : public QWidget {
  Q_OBJECT

 public:
  FileDetail(std::shared_ptr<OpenedFile> file, AppModel& model, QWidget* parent = nullptr);

  const std::shared_ptr<OpenedFile>& file() const { return file_; }
  // The view shown for the file's state.
  QWidget* content() const { return content_; }

 private:
  void showState();
  QWidget* makeContent();
  void holdFocus();
  void handOnFocus();

  std::shared_ptr<OpenedFile> file_;
  AppModel& model_;
  QWidget* content_ = nullptr;
  // What the content shows, so that an equal state keeps it: the document, or the state's index.
  const void* shown_ = nullptr;
  std::size_t shownState_ = std::variant_npos;
  // Where the focus stood in a view made anew, until a view that can take it comes.
  std::optional<FocusPlace> heldFocus_;
  Subscription stateWatch_;
};

}  // namespace vx::views
