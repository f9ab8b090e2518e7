#include "Vellumrix/Views/FileDetail.h"

#include <QVBoxLayout>
#include <utility>

#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/InfoView.h"
#include "Vellumrix/Views/PlanFileView.h"
#include "Vellumrix/Views/ProgressView.h"
#include "Vellumrix/Views/TableFileView.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {
namespace {

// The document a table or plan state shows; none for the other states.
const void* shownObject(const OpenedFile::State& state) {
  if (auto* table = std::get_if<std::shared_ptr<TableDocument>>(&state)) return table->get();
  if (auto* plan = std::get_if<std::shared_ptr<PlanDocument>>(&state)) return plan->get();
  return nullptr;
}

}  // namespace

FileDetail::FileDetail(std::shared_ptr<OpenedFile> file, AppModel& model, QWidget* parent)
    : QWidget(parent), file_(std::move(file)), model_(model) {
  // Heard while it holds the focus for a view being made anew.
  setAccessibleName(qtext(fileNameText(file_->url())));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stateWatch_ = file_->observe(OpenedFile::Property::state, [this] { showState(); });
  showState();
}

void FileDetail::showState() {
  const OpenedFile::State& state = file_->state();
  // Every write of the state notifies: keep the view when it would show the same document, or
  // the same loading; a new failure or card may say something else.
  const void* object = shownObject(state);
  const bool same = object != nullptr ? object == shown_ : std::holds_alternative<OpenedFile::Loading>(state);
  if (content_ != nullptr && state.index() == shownState_ && same) return;
  shownState_ = state.index();
  shown_ = object;
  QWidget* next = makeContent();
  if (content_ != nullptr) {
    holdFocus();
    // The layout hands back the item that held the old content: ours to delete.
    delete layout()->replaceWidget(content_, next);
    // Destroyed now, with its subscriptions: it shows a document no longer on screen.
    delete content_;
  } else {
    layout()->addWidget(next);
  }
  content_ = next;
  handOnFocus();
}

// Kept here, on the detail itself, while the view is replaced: a deleted focus widget would
// leave the window with none, and the next Tab would start over from the file list.
void FileDetail::holdFocus() {
  if (auto place = focusPlace(*content_)) {
    heldFocus_ = std::move(place);
    setFocus(Qt::OtherFocusReason);
  }
}

// Given to the new view once it shows a document, unless the user has moved on meanwhile.
void FileDetail::handOnFocus() {
  if (!heldFocus_ || std::holds_alternative<OpenedFile::Loading>(file_->state())) return;
  const FocusPlace place = *std::exchange(heldFocus_, std::nullopt);
  if (window()->focusWidget() != this) return;
  content_->show();
  restoreFocus(*content_, place);
}

QWidget* FileDetail::makeContent() {
  const QString name = qtext(fileNameText(file_->url()));
  if (auto table = file_->tableDocument()) return new TableFileView(file_, table, model_, this);
  if (auto plan = file_->planDocument()) return new PlanFileView(file_, plan, model_, this);
  if (const ComingInfo* info = file_->info()) return new InfoView(file_, *info, this);
  if (const OpenedFile::Failed* failed = file_->failure()) {
    return new ContentUnavailableView("exclamationmark.triangle", uiFormat("Couldn’t Open %@", {utf8(name)}),
                                      qtext(failed->message), this);
  }
  return new ProgressView(uiFormat("Reading %@…", {utf8(name)}), this);
}

}  // namespace vx::views
