#pragma once
// A search field whose text is bound two-way to a text of the model: each edit of the user's
// reaches the model at once, and a change of the model's text shows in the field, but the
// model's own writes are never echoed back, so typing is not disturbed.

#include <QLineEdit>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "Vellumrix/Model/GridState.h"
#include "Vellumrix/Views/Binding.h"

namespace vx::views {

using TextBinding = Binding<std::string>;

// The search text of a grid, held weakly: a grid dropped by a reload reads as empty.
TextBinding gridSearch(const std::shared_ptr<GridState>& grid);

class SearchField : public QLineEdit {
  Q_OBJECT

 public:
  class Coordinator;

  SearchField(TextBinding text, const QString& prompt, QWidget* parent = nullptr);
  ~SearchField() override;

  // Takes a new binding (another grid's search, after a reload) and shows its text.
  void update(TextBinding text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<Coordinator> coordinator_;
};

// Writes the user's edits through the binding given at the last update, and shows the bound
// text when it differs from the field's.
class SearchField::Coordinator {
 public:
  Coordinator(SearchField& field, TextBinding parent);

  void update(TextBinding parent);
  void controlTextDidChange(const QString& text);

  const TextBinding& parent() const { return parent_; }

 private:
  void show();

  SearchField& field_;
  TextBinding parent_;
  Subscription subscription_;
};

}  // namespace vx::views
