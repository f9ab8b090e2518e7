/*
 * Draws the update bar and its notes popover and turns clicks and shortcuts into the banner's
 * choices. The banner owns the offer; each offerChanged runs refresh, which closes the notes and
 * rebuilds the buttons from the offer's actions. Buttons and shortcuts both end in press, which
 * opens the notes or dismisses the offer with a choice. The text between icon and buttons takes
 * the width left over and picks its wording from it. The popover belongs to the window, not to the
 * bar, so the bar has to close it itself.
 */
#include "UpdateBanner/UpdateBannerView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "UpdateBanner/Engine/ShownNotes.h"
#include "UpdateBanner/UpdateBanner.h"

namespace updatebanner {

using Action = UpdateBannerAction;

namespace {

constexpr int barSpacing = 8;
constexpr int textSpacing = 4;
constexpr int minimumGap = 6;
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 5;
constexpr int minimumBarHeight = 30;
constexpr int popoverWidth = 380;
constexpr int popoverPadding = 14;
constexpr int popoverSpacing = 10;
constexpr int maximumNotesHeight = 320;

// Labels and hints in a secondary style: the text colour, faded.
QColor secondaryColor(const QPalette& palette) {
  QColor color = palette.color(QPalette::WindowText);
  color.setAlphaF(0.55);
  return color;
}

// The bar's text size, a step under the body text.
QFont calloutFont(QFont font) {
  // A font sized in pixels reports a point size of -1 and is left as it is. A 13 point font
  // becomes 12.
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 12 / 13);
  return font;
}

QFont mediumFont(QFont font) {
  font.setWeight(QFont::Medium);
  return font;
}

Qt::Key shortcutKey(Action action) {
  switch (action) {
    case Action::whatsNew: return Qt::Key_N;
    case Action::skip: return Qt::Key_S;
    case Action::later: return Qt::Key_L;
    case Action::install: return Qt::Key_I;
  }
  // Reached only for a value outside the enumeration; the switch has no default, so a compiler can
  // warn when an action is added.
  return Qt::Key_unknown;
}

// ⌃⌥⌘ as Qt maps them: ⌘ Ctrl, ⌥ Alt, ⌃ Meta. Ctrl+Alt+I alone is the program's Record Details.
QKeySequence shortcutFor(Action action) {
  return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, shortcutKey(action)));
}

// The keys in the order a person reads them here; Qt would write Meta first.
QString shortcutText(Action action) {
  // Only the letter goes through QKeySequence. The modifiers are written out to fix their order,
  // so they must be changed together with shortcutFor.
  return QStringLiteral("Ctrl+Alt+Meta+") + QKeySequence(shortcutKey(action)).toString(QKeySequence::NativeText);
}

// The arrow in a circle that leads the bar.
class BannerIcon : public QWidget {
 public:
  explicit BannerIcon(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(secondaryColor(palette()), 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // In the 16 by 16 widget the circle runs from 1 to 15. Half of the 1.4 wide pen lies outside
    // that line, and the inset keeps it from being cut off.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawEllipse(circle);
    const QPointF centre = circle.center();
    // With the centre at (8, 8) the shaft runs from y 4.5 to 11.5. The head goes from (5, 8.5)
    // down to (8, 11.5) and up to (11, 8.5), so its tip meets the end of the shaft.
    painter.drawLine(QPointF(centre.x(), circle.top() + 3.5), QPointF(centre.x(), circle.bottom() - 3.5));
    QPainterPath head;
    head.moveTo(centre.x() - 3, circle.bottom() - 6.5);
    head.lineTo(centre.x(), circle.bottom() - 3.5);
    head.lineTo(centre.x() + 3, circle.bottom() - 6.5);
    painter.drawPath(head);
  }
};

// The bar's buttons: a link, a plain push button or the prominent one filled with the accent
// colour. In the bar they are of a small size; in the popover of the regular one.
class BarButton : public QPushButton {
 public:
  enum class Kind { link, plain, prominent };

  BarButton(Kind kind, const QString& title, bool small, QWidget* parent)
      : QPushButton(title, parent), kind_(kind), small_(small) {
    // In a dialog push buttons are auto-default otherwise, and Return would press the one with the
    // focus instead of the popover's install button.
    setAutoDefault(false);
    if (kind == Kind::link) {
      setFlat(true);
      setCursor(Qt::PointingHandCursor);
      // The link colour goes into this button's own copy of the palette, where the style looks for
      // the button's text colour.
      QPalette link = palette();
      link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
      setPalette(link);
    }
  }

  QSize sizeHint() const override {
    const QSize regular = QPushButton::sizeHint();
    if (!small_) return regular;
    const QFontMetrics metrics = fontMetrics();
    // The small size comes from the text alone, without the style's margins. A text 40 wide and 14
    // high gives a button of 60 by 22.
    return {metrics.horizontalAdvance(text()) + 2 * smallPadding, metrics.height() + 8};
  }
  // A small button does not shrink below its text. In a narrow bar the offer text gives way
  // instead, as its own minimum width is 0.
  QSize minimumSizeHint() const override { return small_ ? sizeHint() : QPushButton::minimumSizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override {
    // Links and plain buttons are left to the style. The prominent one is painted by hand below,
    // so its pressed and focused looks have to be drawn here too.
    if (kind_ != Kind::prominent) {
      QPushButton::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    if (isDown()) fill = fill.darker(120);
    // The inset of one and a half puts the one pixel outline on pixel centres and inside the
    // widget.
    const QRectF shape = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(fill.darker(115), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, 4, 4);
    // The style's focus mark is not drawn on this path, so a dotted line inside the fill shows
    // keyboard users where they are.
    if (hasFocus()) {
      painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(shape.adjusted(2, 2, -2, -2), 3, 3);
    }
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  }

 private:
  static constexpr int smallPadding = 10;
  Kind kind_;
  bool small_;
};

// The bar is a notification: a screen reader reads it out as it appears.
QAccessibleInterface* barAccessible(const QString& className, QObject* object) {
  // Qt asks the factory about other classes as well. A null answer passes the question on, and the
  // class name match makes the cast below valid.
  if (className != QLatin1String(UpdateBannerView::staticMetaObject.className())) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

}  // namespace

// The offer in the first of three forms that fits the width it is given; the last when none does.
class OfferText : public QWidget {
 public:
  explicit OfferText(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  }

  // Replaces all three forms at once. The size hint depends on them, so the layout is told, and
  // the accessible name is taken again for the present width.
  void setTexts(QString available, QString current, QString shortForm) {
    available_ = std::move(available);
    current_ = std::move(current);
    short_ = std::move(shortForm);
    updateGeometry();
    update();
    setAccessibleName(shownText());
  }

  // The whole offer, whatever part of it fits.
  QString wholeText() const { return available_ + QLatin1Char(' ') + current_; }

  // Tries the longest form first. If the headline is 180 wide and the current version 130, the
  // whole needs 180 + 4 + 130 = 314: a width of 320 shows everything, 200 the headline alone, and
  // 150 the short form.
  QString shownText() const {
    const int width = contentsRect().width();
    if (longWidth() <= width) return wholeText();
    if (headlineMetrics().horizontalAdvance(available_) <= width) return available_;
    return short_;
  }

  QSize sizeHint() const override { return {longWidth(), lineHeight()}; }
  // A minimum width of 0 lets the layout squeeze the text freely. The size hint still asks for the
  // whole offer.
  QSize minimumSizeHint() const override { return {0, lineHeight()}; }

 protected:
  // The width decides the form, so the name a screen reader gets has to follow each resize.
  void resizeEvent(QResizeEvent*) override { setAccessibleName(shownText()); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = shownText();
    painter.setFont(mediumFont(font()));
    painter.setPen(palette().color(QPalette::WindowText));
    if (shown == short_) {
      // The short form is the last resort and may itself be too wide, so it is the only one that
      // is elided.
      const QString elided = headlineMetrics().elidedText(short_, Qt::ElideRight, area.width());
      painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
      return;
    }
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, available_);
    if (shown == available_) return;
    // The second part starts after the headline as measured in its medium weight. A headline 180
    // wide puts it at 184 from the left edge.
    QRect rest = area.adjusted(headlineMetrics().horizontalAdvance(available_) + textSpacing, 0, 0, 0);
    painter.setFont(font());
    painter.setPen(secondaryColor(palette()));
    painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, current_);
  }

 private:
  QFontMetrics headlineMetrics() const { return QFontMetrics(mediumFont(font())); }
  // The two parts use different weights, so the taller font sets the height for both.
  int lineHeight() const { return std::max(headlineMetrics().height(), fontMetrics().height()); }
  int longWidth() const {
    // Must add up as paintEvent draws: the headline in medium, the gap, then the rest in the
    // normal font. Otherwise a text judged to fit would be cut off.
    return headlineMetrics().horizontalAdvance(available_) + textSpacing + fontMetrics().horizontalAdvance(current_);
  }

  QString available_, current_, short_;
};

// The notes, read-only and selectable, as high as they are up to the popover's limit, then
// scrolling. The width comes first: the text is laid out as it is set.
class NotesText : public QPlainTextEdit {
 public:
  NotesText(const QString& notes, const QString& name, int width, QWidget* parent) : QPlainTextEdit(parent) {
    setFont(calloutFont(font()));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The popover's own background shows through behind the notes.
    viewport()->setAutoFillBackground(false);
    setFixedWidth(width);
    updateengine::showNotes(*this, notes);
    setAccessibleName(name);
    // Comes last because the height is measured from the text already laid out in this font and
    // width. Past 320 the text scrolls.
    setFixedHeight(updateengine::notesHeight(*this, maximumNotesHeight));
  }
};

// The release notes under the What’s New button: title, notes, and Open Release Notes, Close and
// the install button. Escape closes it, Return installs, and so does a click on another of the
// program's windows. A dialog of the bar's window, named by its title: a popup would be no window
// a screen reader finds.
class ReleaseNotesPopover : public QDialog {
 public:
  ReleaseNotesPopover(const QString& title, const QString& notes, const QString& notesName, QWidget* window)
      : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("UpdateBannerNotes"));
    setWindowTitle(title);
    // Another of the program's windows taking the keys; none does while a browser opens notes.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
      if (now && now != windowHandle()) close();
    });
    setFixedWidth(popoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(popoverPadding, popoverPadding, popoverPadding, popoverPadding);
    column->setSpacing(popoverSpacing);
    auto* heading = new QLabel(title, this);
    // The title contains the program's name and version, and plain text keeps them from being read
    // as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont headline = font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.08);
    heading->setFont(headline);
    column->addWidget(heading);
    // Popover width less the padding on both sides: 380 - 28 = 352.
    notes_ = new NotesText(notes, notesName, popoverWidth - 2 * popoverPadding, this);
    column->addWidget(notes_);
    buttons_ = new QHBoxLayout;
    column->addLayout(buttons_);
  }

  // Empty after construction. The view fills it, since the buttons' actions need the banner.
  QHBoxLayout* buttonRow() const { return buttons_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // A one pixel outline reaches one pixel past the rectangle's size on the right and bottom, so
    // the rectangle is made smaller by that much.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  NotesText* notes_;
  QHBoxLayout* buttons_;
};

UpdateBannerView::UpdateBannerView(UpdateBanner& banner, QWidget* parent)
    : QWidget(parent), banner_(banner), row_(new QHBoxLayout(this)) {
  // A static local, so the factory is installed once however many bars are created.
  static const bool installed = (QAccessible::installFactory(barAccessible), true);
  (void)installed;
  setObjectName(QStringLiteral("UpdateBanner"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFont(calloutFont(QApplication::font()));
  row_->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
  row_->setSpacing(barSpacing);
  icon_ = new BannerIcon(this);
  offerText_ = new OfferText(this);
  row_->addWidget(icon_, 0, Qt::AlignVCenter);
  row_->addWidget(offerText_, 1);
  row_->addSpacing(minimumGap);
  // Shortcuts live as long as the bar, while the buttons come and go with offers. The check for a
  // button keeps a key without effect when the offer lacks that action or there is no offer.
  for (Action action : {Action::whatsNew, Action::skip, Action::later, Action::install}) {
    auto* shortcut = new QShortcut(shortcutFor(action), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, action] {
      if (buttons_.count(action)) press(action);
    });
  }
  connect(&banner_, &UpdateBanner::offerChanged, this, &UpdateBannerView::refresh);
  // The banner may already have an offer when the bar is created, and no signal would come for
  // that one.
  refresh();
}

// The popover is a child of the window and would stay open after the bar is gone.
UpdateBannerView::~UpdateBannerView() { closeNotes(); }

QString UpdateBannerView::text(const char* key, const QStringList& arguments) const {
  return banner_.texts().text(QString::fromUtf8(key), arguments);
}

// The popover deletes itself on closing, and the guarded pointer then reads as null.
bool UpdateBannerView::showNotes() const { return popover_ && popover_->isVisible(); }

QString UpdateBannerView::installTitle() const {
  const auto& offer = banner_.offer();
  return offer && offer->stage == UpdateBannerStage::installing ? text("Restart to Update") : text("Install");
}

QString UpdateBannerView::offerText() const { return banner_.offer() ? offerText_->shownText() : QString(); }

// Null when the present offer has no such action. The pointer is good only until the next refresh.
QPushButton* UpdateBannerView::button(Action action) const {
  auto found = buttons_.find(action);
  return found == buttons_.end() ? nullptr : found->second;
}

QWidget* UpdateBannerView::notesPopover() const { return popover_; }

QSize UpdateBannerView::minimumSizeHint() const {
  // Narrower than its content the bar clips rather than leaving the window's row.
  return {0, std::max(minimumBarHeight, QWidget::minimumSizeHint().height())};
}

void UpdateBannerView::refresh() {
  // The open notes belong to the offer before, so they go before anything is rebuilt.
  closeNotes();
  // A button may be the one whose click dismissed the offer: it goes once its click is over.
  for (auto& [action, button] : buttons_) {
    row_->removeWidget(button);
    button->hide();
    button->deleteLater();
  }
  // Buttons on their way out are forgotten at once, so neither a shortcut nor button() can reach
  // one that waits for deletion.
  buttons_.clear();
  const auto& offer = banner_.offer();
  icon_->setVisible(offer.has_value());
  offerText_->setVisible(offer.has_value());
  setAccessibleName(offer ? text("Update available") : QString());
  setAccessibleDescription(QString());
  if (offer) {
    offerText_->setTexts(text("%@ %@ is available", {offer->appName, offer->version}),
                         text("You have version %@.", {offer->currentVersion}), text("Version %@", {offer->version}));
    setAccessibleDescription(offerText_->wholeText());
    // The banner's offer decides which buttons there are and their order from left to right.
    for (Action action : offer->actions()) addButton(action);
  }
  updateGeometry();
  update();
}

// Needs an offer: both values are read from it unchecked. refresh calls this only inside its own
// check.
void UpdateBannerView::addButton(Action action) {
  const QString version = banner_.offer()->version;
  const QString appName = banner_.offer()->appName;
  struct Look {
    QString title, hint;
    BarButton::Kind kind;
    const char* name;
  };
  const Look look = [&]() -> Look {
    switch (action) {
      case Action::whatsNew:
        return {text("What’s New"), text("Shows what changed in version %@.", {version}), BarButton::Kind::link,
                "whatsNew"};
      case Action::skip:
        return {text("Skip This Version"),
                text("Won’t offer version %@ again. Later versions still show here.", {version}),
                BarButton::Kind::plain, "skip"};
      case Action::later:
        return {text("Later"), text("Hides this until the next check."), BarButton::Kind::plain, "later"};
      case Action::install:
        // The engine never installs: Install opens the download page.
        return {installTitle(), text("Opens the download page for %@ in your browser.", {appName}),
                BarButton::Kind::prominent, "install"};
    }
    // Only a value outside the enumeration gets here; each action returns its look above.
    return {};
  }();
  auto* button = new BarButton(look.kind, look.title, true, this);
  button->setObjectName(QString::fromLatin1(look.name));
  // The hint is for assistive technology, while the tooltip shows only the keys.
  button->setAccessibleDescription(look.hint);
  button->setToolTip(shortcutText(action));
  // Reachable with Tab, but a click does not take the focus from where the user was working.
  button->setFocusPolicy(Qt::TabFocus);
  connect(button, &QPushButton::clicked, this, [this, action] { press(action); });
  row_->addWidget(button, 0, Qt::AlignVCenter);
  buttons_[action] = button;
}

// The one place where button clicks and shortcuts meet. Opening the notes keeps the offer; the
// other three actions end it through the banner.
void UpdateBannerView::press(Action action) {
  switch (action) {
    case Action::whatsNew: openNotes(); break;
    case Action::skip: banner_.dismiss(UpdateBannerChoice::skip); break;
    case Action::later: banner_.dismiss(UpdateBannerChoice::later); break;
    case Action::install: banner_.dismiss(UpdateBannerChoice::install); break;
  }
}

void UpdateBannerView::openNotes() {
  const auto& offer = banner_.offer();
  if (!offer) return;
  // With an address but no text there is nothing to put in a popover, so the address is opened
  // directly.
  if (offer->notes.isEmpty() && offer->notesURL) {
    banner_.openAddress(*offer->notesURL);
    return;
  }
  closeNotes();
  auto* popover = new ReleaseNotesPopover(text("What’s New in %@ %@", {offer->appName, offer->version}), offer->notes,
                                          text("Release notes"), window());
  // Closing frees the popover, which also clears popover_.
  popover->setAttribute(Qt::WA_DeleteOnClose);
  QHBoxLayout* row = popover->buttonRow();
  if (offer->notesURL) {
    auto* open = new BarButton(BarButton::Kind::link, text("Open Release Notes"), false, popover);
    // Copied into the handler, because the offer behind the reference can change while the button
    // exists.
    const QUrl address = *offer->notesURL;
    connect(open, &QPushButton::clicked, this, [this, address] { banner_.openAddress(address); });
    row->addWidget(open);
  }
  row->addStretch(1);
  auto* close = new BarButton(BarButton::Kind::plain, text("Close"), false, popover);
  connect(close, &QPushButton::clicked, popover, &QDialog::reject);
  row->addWidget(close);
  auto* install = new BarButton(BarButton::Kind::prominent, installTitle(), false, popover);
  install->setObjectName(QStringLiteral("install"));
  install->setDefault(true);
  connect(install, &QPushButton::clicked, this, [this] {
    // Closing only schedules the deletion, so the button whose click is being handled lives until
    // the handler has returned.
    closeNotes();
    banner_.dismiss(UpdateBannerChoice::install);
  });
  row->addWidget(install);
  popover_ = popover;
  // The final size is needed before the position, which is centred by width.
  popover->adjustSize();
  // Under the button, centred on it, kept on the button's screen.
  QPushButton* anchor = button(Action::whatsNew);
  // Without the button, as when the notes open for an offer that does not list them, the bar's top
  // left corner is the anchor.
  QPoint below = anchor ? anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height())) : mapToGlobal(QPoint());
  // An anchor point at (1000, 60) and a width of 380 put the popover at (810, 62).
  QRect frame(QPoint(below.x() - popover->width() / 2, below.y() + 2), popover->size());
  if (QScreen* screen = anchor ? anchor->screen() : this->screen()) {
    const QRect available = screen->availableGeometry();
    // On a screen from 0 to 1919 a popover 380 wide starts at 1539 at most, so one wanted at 1660
    // moves left to 1539. The inner maximum keeps the upper bound from falling below the lower on
    // a screen narrower than the popover, which std::clamp does not allow.
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width())));
  }
  popover->move(frame.topLeft());
  popover->show();
  popover->activateWindow();
  // Given once the window is active, so the keyboard starts on the install button.
  install->setFocus();
}

void UpdateBannerView::closeNotes() {
  if (popover_) popover_->close();
}

void UpdateBannerView::paintEvent(QPaintEvent*) {
  // Without an offer the bar leaves its area unpainted.
  if (!banner_.offer()) return;
  QPainter painter(this);
  // A bar of the window's own colour, a shade apart, with a divider along its bottom edge.
  painter.fillRect(rect(), palette().color(QPalette::Window).darker(104));
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

}  // namespace updatebanner
