#include "Vellumrix/Views/WelcomeView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/ProminentButton.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"
#include "Vellumrix/Views/WindowOpening.h"

namespace vx::views {
namespace {

constexpr int iconSide = 64;

// A title over a secondary line that wraps onto as many lines as it needs.
QVBoxLayout* titleAndText(QLabel* title, const QString& text, QWidget* parent) {
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  QLabel* detail = wrappedLabel(text, TextStyle::body, parent);
  setForeground(detail, Tint::secondary);
  column->addWidget(title);
  column->addWidget(detail);
  return column;
}

}  // namespace

WelcomeView::WelcomeView(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  // A sheet: part of its window, with no title bar of its own to minimise, maximise or move it
  // by. The main window keeps it centred over itself.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(uiText("Welcome to Vellumrix"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(26, 26, 26, 26);
  stack->setSpacing(18);
  stack->addWidget(makeHeader());
  rows_ = {
      makeFeatureRow("tablecells", uiText("Open old files"),
                     uiText("dBase, FoxPro and Clipper tables (with their memo files and code pages) and Project XML "
                            "plans. Access, Project .mpp and Media Center files are recognised: Vellumrix tells you "
                            "what they are, but doesn’t open them.")),
      makeFeatureRow("square.and.arrow.up", uiText("Get your data out"),
                     uiText("Search and sort, then export to Excel, CSV or SQLite.")),
      makeFeatureRow("lock.shield", uiText("Your files stay yours"),
                     uiText("Vellumrix only reads them and never changes them. No account, no tracking, nothing "
                            "uploaded.")),
  };
  for (QWidget* row : rows_) stack->addWidget(row);

  help_ = new QPushButton(uiText("Help"), this);
  help_->setAutoDefault(false);
  getStarted_ = new ProminentButton(uiText("Get Started"), std::nullopt, ProminentButton::ControlSize::regular, this);
  getStarted_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help_);
  buttons->addStretch(1);
  buttons->addWidget(getStarted_);
  stack->addLayout(buttons);

  connect(help_, &QPushButton::clicked, this, [] {
    if (const auto& open = appOpenWindow()) (*open)("help");
    activateApplication();
  });
  connect(getStarted_, &QPushButton::clicked, this, [this] {
    AppSettings settings = model_.settings();
    settings.onboardingDone = true;
    model_.setSettings(settings);
    accept();
  });
  setFixedWidth(sheetWidth);
  fitHeight();
}

QWidget* WelcomeView::makeHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  QLabel* icon = applicationIconLabel(iconSide, header);
  QLabel* title = plainLabel(uiText("Welcome to Vellumrix"), TextStyle::title, header);
  title->setFont(views::font(TextStyle::title, true));
  QVBoxLayout* texts = titleAndText(title, uiText("Open and export old dBase, FoxPro and Project XML files"), header);
  // Centred beside the icon, the two lines kept together.
  texts->insertStretch(0, 1);
  texts->addStretch(1);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  return header;
}

QWidget* WelcomeView::makeFeatureRow(std::string_view symbol, const QString& title, const QString& text) {
  auto* widget = new QWidget(this);
  auto* row = new QHBoxLayout(widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* symbolView = new SymbolView(symbol, Tint::accent, symbolSize(TextStyle::title2), widget);
  symbolView->setFrameWidth(32);
  QVBoxLayout* texts = titleAndText(plainLabel(title, TextStyle::headline, widget), text, widget);
  row->addWidget(symbolView, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  // One element for assistive technology: its title and text; the symbol is decoration.
  widget->setAccessibleName(title + QStringLiteral(", ") + text);
  return widget;
}

// Exactly the sheet's width; the height its wrapped lines need at that width.
void WelcomeView::fitHeight() {
  layout()->activate();
  setFixedHeight(layout()->heightForWidth(sheetWidth));
}

void WelcomeView::showEvent(QShowEvent* event) {
  fitHeight();
  QDialog::showEvent(event);
}

void WelcomeView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitHeight();
  QDialog::changeEvent(event);
}

}  // namespace vx::views

namespace vx::views {

// Without a window frame, an edge of its own sets it off from the window beneath.
void WelcomeView::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vx::views
