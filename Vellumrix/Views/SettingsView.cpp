#include "Vellumrix/Views/SettingsView.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

#include "Vellumrix/Model/AskingOffer.h"
#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"
#include "Vellumrix/Views/WindowOpening.h"

namespace vx::views {
namespace {

QGroupBox* section(const QString& title) {
  auto* box = new QGroupBox(title);
  auto* layout = new QVBoxLayout(box);
  layout->setSpacing(6);
  return box;
}

// A caption under a control: small, wrapped, in a colour.
QLabel* caption(const QString& text, Tint tint, QWidget* parent) {
  QLabel* label = plainLabel(text, TextStyle::caption, parent);
  label->setWordWrap(true);
  setForeground(label, tint);
  return label;
}

// A toggle that writes one field of the settings; the model saves them at once.
QCheckBox* settingToggle(const QString& title, AppModel& model, bool AppSettings::*field, QWidget* parent) {
  auto* toggle = new QCheckBox(title, parent);
  QObject::connect(toggle, &QCheckBox::toggled, parent, [&model, field](bool on) {
    AppSettings settings = model.settings();
    settings.*field = on;
    model.setSettings(settings);
  });
  return toggle;
}

}  // namespace

// MARK: General

GeneralSettings::GeneralSettings(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), fitWindow_(this, [this] { fitWindow(); }) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  layout->addWidget(makeDeletedSection());
  layout->addWidget(makeAskingSection());
  layout->addWidget(makeFilesSection());
  layout->addWidget(makeGettingStartedSection());
  layout->addStretch(1);

  subscriptions_.push_back(model_.observe(AppModel::Property::settings, [this] { showSettings(); }));
  subscriptions_.push_back(model_.observe(AppModel::Property::aiStatus, [this] { showAvailability(); }));
  showSettings();
  showAvailability();
}

QGroupBox* GeneralSettings::makeDeletedSection() {
  deletedSection_ = section(uiText("dBase tables"));
  showDeleted_ =
      settingToggle(uiText("Show records marked deleted"), model_, &AppSettings::showDeleted, deletedSection_);
  deletedSection_->layout()->addWidget(showDeleted_);
  deletedSection_->layout()->addWidget(
      caption(uiText("dBase keeps deleted records in the file until it’s packed. They’re hidden unless this is on; "
                     "View › Show Deleted Records changes it for one table."),
              Tint::secondary, deletedSection_));
  return deletedSection_;
}

QGroupBox* GeneralSettings::makeAskingSection() {
  askingSection_ = section(uiText("Ask in plain English"));
  askAI_ =
      settingToggle(uiText("Ask tables questions (Apple Intelligence)"), model_, &AppSettings::askAI, askingSection_);
  askingSection_->layout()->addWidget(askAI_);
  askingSection_->layout()->addWidget(
      caption(uiText("Runs on your Mac: Apple’s on-device model reads your question, the table’s column names and "
                     "types, and a few sample values from each column, and turns your question into a filter on the "
                     "table’s fields. Nothing leaves this Mac, and the matches always come from the table itself."),
              Tint::secondary, askingSection_));
  reason_ = caption(QString(), Tint::orange, askingSection_);
  askingSection_->layout()->addWidget(reason_);
  return askingSection_;
}

QGroupBox* GeneralSettings::makeFilesSection() {
  filesSection_ = section(uiText("Your files"));
  filesSection_->layout()->addWidget(
      caption(uiText("Vellumrix only reads the files you open and never changes them. Exports are new files, saved "
                     "where you choose. Nothing is uploaded."),
              Tint::secondary, filesSection_));
  return filesSection_;
}

QGroupBox* GeneralSettings::makeGettingStartedSection() {
  gettingStartedSection_ = section(uiText("Getting started"));
  welcome_ = new QPushButton(uiText("Show the Welcome Screen Again"), gettingStartedSection_);
  welcome_->setAutoDefault(false);
  connect(welcome_, &QPushButton::clicked, this, &GeneralSettings::showWelcomeAgain);
  gettingStartedSection_->layout()->addWidget(welcome_);
  gettingStartedSection_->layout()->setAlignment(welcome_, Qt::AlignLeft);
  return gettingStartedSection_;
}

void GeneralSettings::showSettings() {
  const AppSettings& settings = model_.settings();
  for (auto [toggle, on] : {std::pair{showDeleted_, settings.showDeleted}, std::pair{askAI_, settings.askAI}}) {
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(on);
  }
}

// The section shows while asking can be offered; its toggle works only while the model is
// available, and otherwise the orange line says why not. A disabled toggle keeps showing the
// stored value.
void GeneralSettings::showAvailability() {
  const ai::AIAvailability& status = model_.aiStatus();
  askingSection_->setVisible(askingCanBeOffered(status));
  askAI_->setEnabled(status.isAvailable());
  const auto reason = status.reason();
  reason_->setText(reason ? qtext(explanation(*reason)) : QString());
  reason_->setVisible(reason.has_value());
  fitWindow_.schedule();
}

// A section that comes or goes while the window is open (the availability is read again as it
// appears) resizes the window to the form, as settings windows fit their content.
void GeneralSettings::fitWindow() {
  if (!isVisible()) return;
  QWidget* top = window();
  top->resize(top->width(), top->sizeHint().height());
}

void GeneralSettings::showWelcomeAgain() {
  if (const auto& open = appOpenWindow()) (*open)("main");
  activateApplication();
  model_.setSheet(Sheet::welcome);
}

void GeneralSettings::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_.refreshAIStatus();
}

// MARK: Window content

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QTabWidget(parent), general_(new GeneralSettings(model)) {
  // Scrolls only in a window made shorter than the form.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(general_);
  // Tab goes from the tab to the form's controls; a stop on the scroll area would say nothing.
  scroll->setFocusPolicy(Qt::NoFocus);
  addTab(scroll, symbolIcon("gearshape"), uiText("General"));
  setDocumentMode(true);
  setFixedWidth(formWidth);
  setMinimumHeight(formMinimumHeight);
}

// Tall enough for the whole form at the fixed width: wrapped captions need the width to say
// how many lines they take.
QSize SettingsView::sizeHint() const {
  ensurePolished();
  return {formWidth, std::max(formMinimumHeight, tabBar()->sizeHint().height() + general_->heightForWidth(formWidth))};
}

}  // namespace vx::views
