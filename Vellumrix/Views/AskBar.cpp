/*
 * Lets the user ask a table a question and shows how the asking goes. Typing is written to the
 * document at once; Return and the button both start the ask action, whose callback brings the
 * button, the busy indicator and the problem sentence in line with its state. Changes of the
 * document's question and of the grid's filter come back through subscriptions, so the widgets
 * follow the model and not each other. The busy indicator animates itself with a timer that runs
 * while it is shown.
 */
#include "Vellumrix/Views/AskBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Views/FilterLine.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/NextTurn.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

// MARK: Busy indicator

BusyIndicator::BusyIndicator(int side, QWidget* parent) : QWidget(parent), side_(side) {
  setFixedSize(side, side);
  setAccessibleName(uiText("In progress"));
}

QSize BusyIndicator::sizeHint() const { return {side_, side_}; }

void BusyIndicator::showEvent(QShowEvent* event) {
  // 0 stands for no timer. A second timer started here would overwrite the id of the first, and
  // hideEvent could no longer stop that one.
  if (timer_ == 0) timer_ = startTimer(80);
  QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
  if (timer_ != 0) killTimer(timer_);
  timer_ = 0;
  QWidget::hideEvent(event);
}

void BusyIndicator::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_) return QWidget::timerEvent(event);
  // 30 degrees every 80 ms makes a full turn in 12 steps, a little under a second.
  angle_ = (angle_ + 30) % 360;
  update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Side 16 gives a pen 2 wide; below side 12 the pen stays at 1.5. The stroke is centred on the
  // ring, so an inset of a whole pen keeps it clear of the widget's edge.
  const qreal pen = std::max(1.5, side_ / 8.0);
  const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  painter.setPen(QPen(color(Tint::secondary, palette(), 0.25), pen));
  painter.drawEllipse(ring);
  painter.setPen(QPen(color(Tint::secondary, palette()), pen, Qt::SolidLine, Qt::RoundCap));
  // Qt's angles run anticlockwise in sixteenths of a degree; the arc turns clockwise.
  painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

// MARK: Ask bar

AskBar::AskBar(std::shared_ptr<TableDocument> doc, AppModel& model, QWidget* parent)
    : QWidget(parent), doc_(doc), action_(model, std::move(doc), [bar = QPointer<AskBar>(this)] {
        if (bar) bar->showState();
      }) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(6);
  layout_->addWidget(makeQuestionRow());

  problem_ = plainLabel(QString(), TextStyle::callout, this);
  problem_->setWordWrap(true);
  problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setForeground(problem_, Tint::orange);
  layout_->addWidget(problem_);

  using Grid = GridState::Property;
  // Both callbacks capture this, so the bar keeps the subscriptions and they end with it.
  subscriptions_.push_back(doc_->observe(TableDocument::Property::question, [this] { showQuestion(); }));
  subscriptions_.push_back(doc_->grid()->observe(Grid::filter, [this] { showFilterLine(); }));
  // The document may already have a question and a filter, so they are shown once by hand. These
  // calls use the field, the button and the problem label, which must exist by now.
  showQuestion();
  showFilterLine();
  showState();
}

AskBar::~AskBar() = default;

QWidget* AskBar::makeQuestionRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  layout->addWidget(new SymbolView("text.magnifyingglass", Tint::secondary, symbolSize(TextStyle::body), row));

  field_ = new QLineEdit(row);
  field_->setPlaceholderText(uiText("Ask in plain English, like “active customers with a balance over 1,000”"));
  field_->setToolTip(
      plainToolTip(uiText("Apple Intelligence turns your question into a filter on this table’s "
                          "fields, on your Mac. The matches come from the table itself.")));
  field_->setAccessibleName(uiText("Ask in plain English"));
  field_->setClearButtonEnabled(false);
  // A file dropped here goes to the window, which opens it.
  field_->setAcceptDrops(false);
  // textEdited reports the user's edits but not setText, so showQuestion filling the field does
  // not write back to the document.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { doc_->setQuestion(utf8(text)); });
  connect(field_, &QLineEdit::returnPressed, this, &AskBar::ask);
  layout->addWidget(field_, 1);

  button_ = new QPushButton(uiText("Show Matches"), row);
  button_->setAutoDefault(false);
  connect(button_, &QPushButton::clicked, this, &AskBar::ask);
  layout->addWidget(button_);

  busy_ = new BusyIndicator(16, row);
  busy_->setVisible(false);
  layout->addWidget(busy_);
  return row;
}

void AskBar::ask() { action_.ask(); }

// Only a different text is taken, so typing never moves the cursor.
void AskBar::showQuestion() {
  const QString question = qtext(doc_->question());
  if (field_->text() != question) field_->setText(question);
  button_->setEnabled(action_.canAsk());
}

void AskBar::showState() {
  const AskAction::State& state = action_.state();
  button_->setEnabled(action_.canAsk());
  // Showing and hiding the indicator is also what starts and stops its timer.
  busy_->setVisible(state.asking);
  problem_->setText(state.problem ? qtext(*state.problem) : QString());
  problem_->setVisible(state.problem.has_value());
}

// A new line for each filter. The old one goes later in this turn: its own button may be what
// changed the filter.
void AskBar::showFilterLine() {
  removeLater(*layout_, line_);
  const std::optional<RecordFilter>& filter = doc_->grid()->filter();
  if (!filter) return;
  line_ = new FilterLine(*filter, doc_->table().columns(), doc_->grid(), this);
  // Index 1 is the place right under the question row, above the problem sentence.
  layout_->insertWidget(1, line_);
  // A child added to a parent that is already on screen has to be shown explicitly.
  line_->show();
}

}  // namespace vx::views
