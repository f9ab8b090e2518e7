/*
 * Builds the help window's content: a list of topics and, beside it, a page of paragraphs for the
 * selected one. topics() is the source of the texts. fillSidebar() reads it once for the rows, and
 * showSelection() calls it again for the page, so a page is worded for the present aiStatus. Each
 * row carries its topic's id as item data, which leads from the selection back to the topic. A
 * changed selection and a changed aiStatus both end in showSelection(), which builds a new page.
 * The getters at the end find labels and buttons below page_ by object name.
 */
#include "Vellumrix/Views/HelpView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include "Vellumrix/Model/AskingOffer.h"
#include "Vellumrix/Platform/Workspace.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/ScrollPage.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {
namespace {

// The topic's id, written by fillSidebar() and read back by selection(). Qt leaves the roles from
// UserRole upwards to applications, so neither value collides with the title under DisplayRole.
constexpr int topicRole = Qt::UserRole;
constexpr int symbolRole = Qt::UserRole + 1;

// A sidebar row as a source list draws it: inset, its symbol in the accent colour, the selected
// row on a rounded accent fill.
class TopicDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // A width of 0 lets a long title ask for no sideways scrolling; paint() cuts it instead. The
  // height leaves 12 beside the taller of text and symbol: a font 14 high gives 16 + 12 = 28, one
  // 20 high gives 32.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {0, std::max(option.fontMetrics.height(), symbolSide) + 12};
  }

  // Draws the whole row without calling the base class, so the style's own selection and focus
  // marks don't appear. The painter is shared with the other rows, hence the save and restore
  // around the changes.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(inset, 1, -inset, -1);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    QColor foreground = palette.color(QPalette::Text);
    QColor symbol = color(Tint::accent, palette);
    if (selected) {
      // In the accent while the list has the focus, muted without it.
      const SelectionLook look = selectionLook(palette, option.widget && option.widget->hasFocus());
      painter->setPen(Qt::NoPen);
      painter->setBrush(look.fill);
      painter->drawRoundedRect(row, 6, 6);
      foreground = look.ink;
      // On the full accent fill an accent symbol would hardly show, so it takes the text's ink; on
      // the muted fill it keeps the accent colour.
      if (!look.muted) symbol = look.ink;
    }
    const QRectF symbolRect(row.left() + 8, row.center().y() - symbolSide / 2.0, symbolSide, symbolSide);
    paintSymbol(*painter, symbolRect, utf8(index.data(symbolRole).toString()), symbol);
    // The 16 is the gap of 8 before the text plus 8 kept free at the right end. An item 216 wide
    // has its row from 8 to 208, the symbol from 16 to 32 and the text from 40 to 200.
    const QRectF textRect(symbolRect.right() + 8, row.top(), row.right() - symbolRect.right() - 16, row.height());
    painter->setPen(foreground);
    painter->setFont(option.font);
    // Measured with the metrics of option.font, the font just set on the painter, so the cut title
    // fits the width it is drawn in.
    const QString title = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        static_cast<int>(textRect.width()));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
  }

 private:
  static constexpr int inset = 8;
  static constexpr int symbolSide = 16;
};

// A link: accent-coloured text, underlined under the pointer, that opens its address.
class LinkButton : public QPushButton {
 public:
  LinkButton(const QString& title, std::string address, QWidget* parent)
      : QPushButton(title, parent), address_(std::move(address)) {
    setFlat(true);
    // Without this, a push button inside a dialog can answer the Enter key as its default button.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    // Reads the member, since the parameter was moved from before the body ran.
    setToolTip(plainToolTip(qtext(address_)));
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 0px; text-align: left; }"));
    setForeground(this, Tint::accent);
    // The button is also the context object, so the connection ends with it and the captured
    // pointer is not used afterwards.
    connect(this, &QPushButton::clicked, this, [this] { platform::Workspace::shared().openAddress(address_); });
  }

 protected:
  void enterEvent(QEnterEvent* event) override {
    setUnderline(true);
    QPushButton::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    setUnderline(false);
    QPushButton::leaveEvent(event);
  }

 private:
  // font() gives a constant reference, so a copy is changed and set back; family, size and weight
  // stay as they were.
  void setUnderline(bool underline) {
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
  }

  std::string address_;
};

// Looks up each text through uiText(), in the order given. The English wording itself is the key,
// so rewording a paragraph also changes what is looked up.
std::vector<QString> texts(std::initializer_list<std::string_view> keys) {
  std::vector<QString> paragraphs;
  for (std::string_view key : keys) paragraphs.push_back(uiText(key));
  return paragraphs;
}

// The first paragraph is there in either case; the one about asking a table is added only when the
// feature can be offered, so the page has one or two paragraphs.
std::vector<QString> privacyParagraphs(const ai::AIAvailability& availability) {
  std::vector<QString> paragraphs = texts(
      {"Your files are read on this computer and never uploaded. There’s no account and no tracking. Vellumrix reads "
       "only the files you open and the memo and code page files beside them."});
  if (askingCanBeOffered(availability)) {
    paragraphs.push_back(
        uiText("Asking a table uses Apple Intelligence on your Mac: your question, the table’s column names and types, "
               "and a few sample values from each column are read by Apple’s on-device model, and nothing is sent "
               "anywhere."));
  }
  return paragraphs;
}

}  // namespace

// Builds the whole list anew on each call. Only the privacy topic depends on the availability and
// only the support topic on the links; ids, titles and symbols depend on neither. Ids and symbols
// are views of string literals, so they stay valid after the returned vector is gone.
std::vector<HelpView::Topic> HelpView::topics(const ai::AIAvailability& availability, const HelpLinks& links) {
  return {
      {"start", uiText("Getting started"), "play.circle",
       texts({"Choose File › Open (Ctrl+O), or drop files on the window, or open them with Vellumrix from your file "
              "manager. You can also open a whole folder: Vellumrix lists every old file it recognises in it.",
              "Vellumrix only reads files. It never changes, moves or saves over a file you open; exports are always "
              "new files.",
              "Each open file is in the list on the left. Select a row in a table to see every field in full under "
              "Record Details (View › Show Record Details); Edit › Copy Row copies it."})},
      {"dbf", uiText("dBase and FoxPro tables"), "tablecells",
       texts({"Vellumrix opens .dbf tables from dBase III, IV, 5 and 7, FoxBASE, FoxPro 2, Visual FoxPro and Clipper, "
              "including their logical, date, currency, date-time and memo fields.",
              "Memo fields (long text) live in a second file next to the table: NAME.DBT for dBase, NAME.FPT for "
              "FoxPro. Vellumrix reads it from the table’s folder; if a table says its memo file can’t be read, click "
              "Choose Folder… and pick the folder that holds both.",
              "Old programs stored accented letters in code pages (DOS 437 and 850, Windows 1252, Cyrillic 866 and "
              "1251, and more). Vellumrix uses the one the table names, or a .cpg file next to it, or makes a careful "
              "guess. If letters look wrong, pick another under Code Page.",
              "dBase marks deleted records instead of removing them. They’re hidden unless you turn on View › Show "
              "Deleted Records (they then show dimmed).",
              "Indexes (.cdx, .mdx, .ndx, .ntx) aren’t needed: Vellumrix reads the table itself, and sorts by any "
              "column when you click its heading."})},
      {"project", uiText("Microsoft Project"), "chart.bar.doc.horizontal",
       texts({"Project XML files (File › Save As › XML in Project 2002 and later) open with a Gantt chart and a task "
              "table: outline, durations, start and finish, progress, links and resources.",
              "File › Export › Gantt Chart as PDF saves the whole chart, on as many pages as a long plan needs; the "
              "task table exports like any table.",
              "Project’s own .mpp files and old .mpx files don’t open in Vellumrix: it recognises them and shows which "
              "Project version saved an .mpp. Project on a PC can save any plan as XML, which opens here."})},
      {"export", uiText("Exporting"), "square.and.arrow.up",
       texts({"File › Export saves the rows you see (after search and sort) as an Excel workbook, CSV text or an "
              "SQLite database. Numbers stay numbers and dates stay dates.",
              "CSV files use UTF-8, so accents survive in Excel and Numbers. Text that starts with = + - or @ gets an "
              "apostrophe in front, so a spreadsheet never runs it as a formula.",
              "Excel sheets hold at most 1,048,575 rows; CSV and SQLite have no limit."})},
      {"recognised", uiText("Files Vellumrix recognises"), "eye",
       texts({"Vellumrix recognises some old files it doesn’t open, so you know what you have: Microsoft Access "
              "databases (.mdb, .accdb) with their Access version, Project .mpp and .mpx plans with the Project "
              "version, and Windows Media Center recordings (.wtv, .dvr-ms) with the title, channel and length a "
              ".dvr-ms file carries.",
              "To get Access data out: in Access on a PC, export each table (External Data › Export) to Excel, a text "
              "file or, in the versions that offer it, dBase. Vellumrix opens the dBase tables.",
              "Recordings Windows marked as copy-protected can only be played by the Media Center that recorded "
              "them."})},
      {"privacy", uiText("Your data and privacy"), "lock.shield", privacyParagraphs(availability)},
      {"support",
       uiText("Support"),
       "envelope",
       {uiFormat(
           "A file that won’t open, or letters that look wrong in every code page? Email %@; a person reads every "
           "message. Please don’t attach files with private data.",
           {links.supportAddress})}},
  };
}

// The list and the scroll area start without a parent and get one when they are put into the
// sidebar's layout and the splitter.
HelpView::HelpView(AppModel& model, HelpLinks links, QWidget* parent)
    : QWidget(parent),
      model_(model),
      links_(std::move(links)),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      sidebar_(new QListWidget),
      detail_(new QScrollArea) {
  setMinimumSize(680, 440);
  sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
  sidebar_->setFrameShape(QFrame::NoFrame);
  // The list doesn't take ownership of a delegate; as the delegate's parent it deletes it all the
  // same.
  sidebar_->setItemDelegate(new TopicDelegate(sidebar_));
  sidebar_->setAccessibleName(uiText("Help topics"));
  // A little room above the first row, in the list's own colour.
  auto* sidebarColumn = new QWidget(splitter_);
  sidebarColumn->setMinimumWidth(200);
  sidebarColumn->setBackgroundRole(QPalette::Base);
  sidebarColumn->setAutoFillBackground(true);
  auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
  sidebarLayout->setContentsMargins(0, 6, 0, 0);
  sidebarLayout->addWidget(sidebar_);
  // The sidebar column joined the splitter as its child on creation and has index 0, so the page
  // gets index 1. The stretch factors and sizes below count on this order.
  splitter_->addWidget(detail_);
  splitter_->setChildrenCollapsible(false);
  // When the window grows, the extra width goes to the page and the sidebar keeps its own.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({220, 560});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);

  // Filled before the connection is made, so adding rows builds no page.
  fillSidebar();
  connect(sidebar_, &QListWidget::itemSelectionChanged, this, &HelpView::showSelection);
  sidebar_->setCurrentRow(0);
  // The window opens on its first topic, current in the list that has the focus: a reader hears it.
  sidebar_->setFocus(Qt::OtherFocusReason);
  showSelection();
  // The page is rebuilt whichever topic is shown. The sidebar needs no refill, because nothing in
  // its rows depends on the availability. The subscription is held in a member, as its callback
  // uses this view.
  availabilityWatch_ = model_.observe(AppModel::Property::aiStatus, [this] { showSelection(); });
}

// An item created with the list as parent appends itself and belongs to the list. The order of
// topics() thus becomes the order of the rows.
void HelpView::fillSidebar() {
  for (const Topic& topic : topics(model_.aiStatus(), links_)) {
    auto* item = new QListWidgetItem(topic.title, sidebar_);
    item->setData(topicRole, qtext(topic.id));
    item->setData(symbolRole, qtext(topic.symbol));
  }
}

// Single selection mode allows one item at most, so the front one is the whole answer. It can also
// be none: a Ctrl-click deselects the selected row.
std::optional<std::string> HelpView::selection() const {
  const QList<QListWidgetItem*> selected = sidebar_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return utf8(selected.front()->data(topicRole).toString());
}

// Finds the topic by id in a fresh list rather than keeping topics, which is how new wording
// reaches the page. With no selection or no matching id, next stays null, the detail area is left
// without a page and its accessible name falls back to the general one.
void HelpView::showSelection() {
  const std::optional<std::string> id = selection();
  QWidget* next = nullptr;
  // The page a reader enters is named by its topic.
  QString name = uiText("Vellumrix Help");
  if (id) {
    for (const Topic& topic : topics(model_.aiStatus(), links_)) {
      if (topic.id == *id) {
        next = makePage(topic);
        name = topic.title;
        break;
      }
    }
  }
  // Switched before the scroll area changes its content, so lookups through page_ already go to
  // the new page.
  page_ = next;
  detail_->setAccessibleName(name);
  setScrollPage(*detail_, next, pageMaximumWidth, PagePlacement::leading);
}

// Returns a page without a parent; showSelection() passes it on to the scroll area. The widgets
// made here belong to the page.
QWidget* HelpView::makePage(const Topic& topic) {
  auto* page = new QWidget;
  page->setObjectName(qtext(topic.id));
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(14);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  const int side = symbolSize(TextStyle::title);
  heading->addWidget(new SymbolView(topic.symbol, Tint::accent, side, page));
  QLabel* title = plainLabel(topic.title, TextStyle::title, page);
  title->setFont(views::font(TextStyle::title, true));
  heading->addWidget(title, 1);
  stack->addLayout(heading);
  for (const QString& paragraph : topic.paragraphs) {
    QLabel* label = plainLabel(paragraph, TextStyle::body, page);
    // The name by which paragraphs() finds the texts; the title has no such name and is left out
    // there.
    label->setObjectName(QStringLiteral("paragraph"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(label);
  }
  // Compares with the id given in topics(); if that id changes, the support page loses its links.
  if (topic.id == "support") stack->addWidget(makeLinks());
  return page;
}

// The row has no parent until makePage() adds it to the page's layout. Both buttons carry object
// names, by which mailLink() and productPageLink() find them.
QWidget* HelpView::makeLinks() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* mail = new LinkButton(uiText("Email Support"), links_.supportMailURL, row);
  mail->setObjectName(QStringLiteral("mailLink"));
  // The button shows the host alone, without scheme and path, while a click opens the full
  // address. QUrl finds no host in a bare name without a scheme.
  const QString host = QUrl(qtext(links_.productPageURL)).host();
  auto* product = new LinkButton(uiFormat("Vellumrix on %@", {utf8(host)}), links_.productPageURL, row);
  product->setObjectName(QStringLiteral("productPageLink"));
  layout->addWidget(mail);
  layout->addSpacing(12);
  layout->addWidget(product);
  // Takes up the remaining width, so both links stay together at the left.
  layout->addStretch(1);
  return row;
}

// Reads the labels on screen, not topics(), and so returns what the page was built with. Empty
// when there is no page.
QStringList HelpView::paragraphs() const {
  QStringList shown;
  if (!page_) return shown;
  for (QLabel* label : page_->findChildren<QLabel*>(QStringLiteral("paragraph"))) shown << label->text();
  return shown;
}

// Null without a page and also on pages other than support, where no child has the name. The
// button belongs to the page and goes with it at the next rebuild, so don't keep the pointer.
QPushButton* HelpView::mailLink() const {
  return page_ ? page_->findChild<QPushButton*>(QStringLiteral("mailLink")) : nullptr;
}

QPushButton* HelpView::productPageLink() const {
  return page_ ? page_->findChild<QPushButton*>(QStringLiteral("productPageLink")) : nullptr;
}

}  // namespace vx::views
