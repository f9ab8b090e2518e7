/*
 * Stacks a symbol, a bold title and a quieter description in one centred column. The labels show a
 * wrappable form of the texts, while the texts as given are kept in the widget's accessible name
 * and description, which the getters read back.
 */
#include "Vellumrix/Views/ContentUnavailableView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {
namespace {

// The limit handed to centreColumn, in pixels, for the column of texts.
constexpr int maximumTextWidth = 420;

QLabel* centredLabel(TextStyle style, bool bold, QWidget* parent) {
  QLabel* label = plainLabel(QString(), style, parent);
  // Sets the font once more, since plainLabel is given the style but not the weight.
  label->setFont(font(style, bold));
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

ContentUnavailableView::ContentUnavailableView(std::string_view symbol, const QString& title,
                                               const QString& description, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView(symbol, Tint::secondary, symbolSize(TextStyle::largeTitle) * 2, this)),
      title_(centredLabel(TextStyle::title2, true, this)),
      description_(centredLabel(TextStyle::body, false, this)) {
  setForeground(description_, Tint::secondary);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  column->addWidget(symbol_, 0, Qt::AlignHCenter);
  column->addSpacing(14);
  column->addWidget(title_);
  column->addSpacing(6);
  column->addWidget(description_);
  centreColumn(this, column, maximumTextWidth);
  setTitle(title);
  setDescription(description);
}

void ContentUnavailableView::setSymbol(std::string_view symbol) {
  symbol_->setSymbol(symbol);
  // The symbol widget is asked for the symbol it holds now; with none, it is hidden.
  symbol_->setVisible(!symbol_->symbol().empty());
}

void ContentUnavailableView::setTitle(const QString& title) {
  title_->setText(wrappable(title));
  // The accessible name is also the store behind title(), so setting it from elsewhere would
  // change the title reported but not the one shown.
  setAccessibleName(title);
}

void ContentUnavailableView::setDescription(const QString& description) {
  description_->setText(wrappable(description));
  // An empty description is hidden, so the label takes no height below the title.
  description_->setVisible(!description.isEmpty());
  setAccessibleDescription(description);
}

std::string_view ContentUnavailableView::symbol() const { return symbol_->symbol(); }
QString ContentUnavailableView::title() const { return accessibleName(); }
QString ContentUnavailableView::description() const { return accessibleDescription(); }

}  // namespace vx::views
