/*
 * Keeps a line edit and a bound search text in step both ways. User edits go through the
 * coordinator to the binding's setter, and changes in the model come back through its subscription
 * to show(). gridSearch makes such a binding for a grid's search text.
 */
#include "Vellumrix/Views/SearchField.h"

#include <QAction>
#include <QKeyEvent>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

TextBinding gridSearch(const std::shared_ptr<GridState>& grid) {
  // The binding doesn't keep the grid alive. Once the grid is gone, reading gives an empty text
  // and writing does nothing.
  std::weak_ptr<GridState> weak = grid;
  return {
      [weak] {
        const auto grid = weak.lock();
        return grid ? grid->search() : std::string();
      },
      [weak](std::string text) {
        if (const auto grid = weak.lock()) grid->setSearch(std::move(text));
      },
      [weak](std::function<void()> changed) {
        const auto grid = weak.lock();
        return grid ? grid->observe(GridState::Property::search, std::move(changed)) : Subscription();
      },
  };
}

// MARK: SearchField

SearchField::SearchField(TextBinding text, const QString& prompt, QWidget* parent) : QLineEdit(parent) {
  setPlaceholderText(prompt);
  setAccessibleName(prompt);
  setClearButtonEnabled(true);
  // Qt's clear button shows only its icon: its action's text names it for a reader, and its tooltip.
  if (auto* clear = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) clear->setText(uiText("Clear search"));
  setAcceptDrops(false);
  addAction(symbolIcon("magnifyingglass", Tint::secondary), QLineEdit::LeadingPosition);
  coordinator_ = std::make_unique<Coordinator>(*this, std::move(text));
  // Only the user's edits: the field's own updates from the model are not edits.
  connect(this, &QLineEdit::textEdited, this,
          [this](const QString& text) { coordinator_->controlTextDidChange(text); });
}

SearchField::~SearchField() = default;

void SearchField::update(TextBinding text) { coordinator_->update(std::move(text)); }

void SearchField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
    clear();
    // clear() doesn't emit textEdited, so without this the model would keep the old search. In an
    // empty field Escape takes the normal route instead.
    emit textEdited(QString());
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// MARK: Coordinator

SearchField::Coordinator::Coordinator(SearchField& field, TextBinding parent) : field_(field) {
  update(std::move(parent));
}

void SearchField::Coordinator::update(TextBinding parent) {
  parent_ = std::move(parent);
  // Replacing the subscription stops updates from the former binding before the new text shows.
  subscription_ = parent_.observe ? parent_.observe([this] { show(); }) : Subscription();
  show();
}

void SearchField::Coordinator::show() {
  const QString bound = parent_.get ? QString::fromStdString(parent_.get()) : QString();
  // A keystroke may come straight back here from the model. Setting the same text again would move
  // the cursor to the end while the user types in the middle.
  if (field_.text() != bound) field_.setText(bound);
}

void SearchField::Coordinator::controlTextDidChange(const QString& text) {
  if (parent_.set) parent_.set(text.toStdString());
}

}  // namespace vx::views
