/*
 * Builds a scrolling card that tells what a file is and why it isn't opened. The constructor
 * stacks the sections from top to bottom: header, fact cards, recording details and explanation,
 * leaving out the middle two when they have nothing to show. The functions under Words turn kinds,
 * lengths, dates and versions into text and don't touch the widgets. The make functions keep
 * pointers to what they build, and the getters at the end read the shown texts back through them.
 * Those getters find labels by object name, so the names must match on both sides.
 */
#include "Vellumrix/Views/InfoView.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/FileKindLook.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/Parts.h"
#include "Vellumrix/Views/ScrollPage.h"
#include "Vellumrix/Views/Symbols.h"
#include "Vellumrix/Views/Texts.h"
#include "Vellumrix/Views/TintedBox.h"

namespace vx::views {
namespace {

constexpr int contentMaximumWidth = 760;

// A file name on at most two lines: wrapped between words where it can, anywhere where it must
// (names often have no spaces), the second line cut with an ellipsis.
class TwoLineLabel : public QWidget {
 public:
  // Height-for-width must be set in the size policy as well as reported by hasHeightForWidth(),
  // since layouts look at the policy. The full name goes to accessibility, so a reader hears it
  // even when the drawn text is cut.
  TwoLineLabel(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent), text_(text) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
  }

  QString text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  // Counts the same lines() that paintEvent() draws, so the height matches the text: one line
  // height for a short name, two for a wrapped or cut one.
  int heightForWidth(int width) const override { return static_cast<int>(lines(width).size()) * lineHeight(); }
  // Asks for the width of the whole name on one line. Rounding up and adding 1 keeps a fraction of
  // a pixel from forcing a wrap at exactly this width.
  QSize sizeHint() const override {
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 1, lineHeight()};
  }
  // About eight characters, so a long name doesn't keep the window from getting narrower; the text
  // wraps and is cut instead.
  QSize minimumSizeHint() const override { return {QFontMetrics(font()).averageCharWidth() * 8, lineHeight()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    int y = 0;
    for (const QString& line : lines(width())) {
      painter.drawText(QRect(0, y, width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
      y += lineHeight();
    }
  }

 private:
  int lineHeight() const { return QFontMetrics(font()).lineSpacing(); }

  // Lets QTextLayout find the break, but takes only character positions from it; paintEvent()
  // places the lines itself. The first pass stores line one, the second stores the rest of the
  // text and leaves the loop, so the result has at most two entries.
  QStringList lines(int width) const {
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // A line gets its length only when its width is set, so this comes before textStart() and
      // textLength() are of use. The lower bound of 1 covers a widget with no width yet.
      line.setLineWidth(std::max(width, 1));
      if (shown.size() == 1) {
        // The last line takes the rest of the text, cut to fit.
        shown << QFontMetricsF(font()).elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
        break;
      }
      // The space at which the line broke belongs to this line; trimming drops it.
      shown << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown;
  }

  QString text_;
};

bool isRecognised(const FileKind& kind) { return kind.support() == FileKind::Support::recognised; }

// A text the recording holds, when it is there and not empty.
std::optional<QString> presentText(const std::optional<std::string>& text) {
  // Missing and empty are treated alike, so callers need a single test.
  if (!text || text->empty()) return std::nullopt;
  return qtext(*text);
}

// The section needs something to list: a title, episode or channel, or a length.
bool hasRecordingFacts(const RecordingInfo& recording) {
  // The length counts by being present, even if it is zero. Broadcast and summary don't count:
  // they are listed once the section exists but don't bring it up.
  return presentText(recording.title) || presentText(recording.episode) || presentText(recording.channel) ||
         recording.duration;
}

}  // namespace

// MARK: Words

std::string InfoView::lengthText(double seconds) {
  // Gives at most two units, leaving out a second one that is zero. Negative, infinite and
  // not-a-number lengths give an empty string.
  if (!std::isfinite(seconds) || seconds < 0) return {};
  // Far beyond any length a file can state (2^64 tenths of a microsecond), and exact in a double.
  constexpr double longest = 9.0e15;
  // The cap comes before the cast because converting a double beyond the range of the integer type
  // is undefined. Parts of a second are dropped: 59.9 becomes 59.
  const auto whole = static_cast<std::int64_t>(std::floor(std::min(seconds, longest)));
  std::string text;
  // Puts a space before each part but the first, and lets the format be localised per unit.
  const auto add = [&text](std::string_view format, std::int64_t count) {
    if (!text.empty()) text += ' ';
    text += localizedFormat(format, {count});
  };
  // From an hour on, seconds are dropped: 5430 gives 1h 30m and 3659 gives just 1h.
  if (whole >= 3600) {
    add("%lldh", whole / 3600);
    if (whole % 3600 / 60 != 0) add("%lldm", whole % 3600 / 60);
  } else {
    if (whole / 60 != 0) add("%lldm", whole / 60);
    // The second condition keeps a length of zero from giving an empty text: 0 gives 0s, 45 gives
    // 45s, 120 gives 2m and 125 gives 2m 5s.
    if (whole % 60 != 0 || whole < 60) add("%llds", whole % 60);
  }
  return text;
}

std::string InfoView::lastChangedText(std::chrono::system_clock::time_point time) {
  // ICU's default locale and time zone: the user's, as the program set them at start.
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium));
  // ICU returns no format when it can't create one, for instance without its locale data; the date
  // is then empty.
  if (!format) return {};
  // ICU counts dates in milliseconds since 1970 as a double, while the clock's own unit differs
  // between platforms, hence the explicit conversion.
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  icu::UnicodeString formatted;
  format->format(static_cast<UDate>(milliseconds), formatted);
  std::string text;
  return formatted.toUTF8String(text);
}

std::string InfoView::projectVersionName(MPPVersion version) {
  // The three names of old versions are names; only the last is a sentence to translate.
  const std::string name(title(version));
  return version == MPPVersion::mpp14 ? localized(name) : name;
}

// Formats with advice of their own return inside the switch; the ones listed last leave it for the
// general sentence below. With no default case, a compiler that checks switches can point out a
// new format that isn't listed.
QString InfoView::otherAppAdvice(OtherFormat format) {
  switch (format) {
    case OtherFormat::excel97: return uiText("LibreOffice Calc opens old Excel workbooks: open it with Calc.");
    case OtherFormat::word97:
    case OtherFormat::windowsWrite: return uiText("LibreOffice Writer opens this document.");
    case OtherFormat::powerPoint97: return uiText("LibreOffice Impress opens old PowerPoint files.");
    case OtherFormat::outlookPST: return uiText("Outlook data files aren’t something Vellumrix plans to open.");
    case OtherFormat::windowsMedia: return uiText("Vellumrix doesn’t play or convert Windows Media files.");
    case OtherFormat::visio:
    case OtherFormat::publisher:
    case OtherFormat::works:
    case OtherFormat::wordPerfect:
    case OtherFormat::lotus123:
    case OtherFormat::compoundFile: break;
  }
  return uiText("Vellumrix doesn’t open this format.");
}

// The recognised test comes first, so the other two headings are left to kinds without that
// support level. Of those, unknown has its own wording, because nothing can be said about the
// format.
QString InfoView::heading(const FileKind& kind) {
  if (isRecognised(kind)) return uiText("Recognised, not opened");
  if (kind.kind() == FileKind::Kind::unknown) return uiText("Vellumrix can’t tell what this file is");
  return uiText("Not a file Vellumrix opens");
}

// One text per paragraph, in the order shown. The two Media Center kinds share theirs.
std::vector<QString> InfoView::paragraphs(const FileKind& kind) {
  using K = FileKind::Kind;
  switch (kind.kind()) {
    case K::access:
      return {uiText("Vellumrix recognises Access databases and shows their version, but doesn’t open their tables."),
              uiText("To get the data out: in Access on a PC, export each table (External Data › Export) to Excel, a "
                     "text file or, in the versions that offer it, dBase (.dbf). Vellumrix opens the dBase tables, "
                     "with search, sorting and export.")};
    case K::projectMPX:
      return {uiText("Vellumrix recognises MPX files (from Project 98 and earlier) but doesn’t open them."),
              uiText("Microsoft Project on a PC can open the MPX file and save it as XML, which Vellumrix opens.")};
    case K::projectMPP:
      return {uiText("Vellumrix recognises .mpp plans and shows which Project version saved them, but doesn’t open "
                     "them."),
              uiText("On a PC with Project, choose File › Save As › XML: Vellumrix opens that file with a Gantt chart "
                     "and a task table.")};
    case K::mediaCenterWTV:
    case K::mediaCenterDVRMS:
      return {uiText("Vellumrix recognises Windows Media Center recordings and shows what a .dvr-ms file says about "
                     "itself (title, channel, length), but doesn’t play or convert them."),
              uiText("Recordings Windows marked as copy-protected (many premium-channel shows) can’t be converted by "
                     "any app.")};
    case K::unknown:
      return {
          uiText("It doesn’t start like any of the formats Vellumrix knows. Vellumrix opens dBase, FoxPro and "
                 "Clipper tables (.dbf) and Project XML plans, and recognises Access, Project .mpp and Media "
                 "Center files.")};
    // otherFormat() is asked here alone, where the kind says there is one.
    case K::other: return {otherAppAdvice(kind.otherFormat())};
    // The kinds Vellumrix does open have nothing to explain and give an empty list.
    case K::dbf:
    case K::projectXML: break;
  }
  return {};
}

// MARK: The card

InfoView::InfoView(std::shared_ptr<OpenedFile> file, const ComingInfo& info, QWidget* parent) : QScrollArea(parent) {
  // The content and its sections start without a parent; the layout adopts the sections, and
  // setScrollPage() at the end receives the finished content.
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(16);
  stack->addWidget(makeHeader(qtext(fileNameText(file->url())), info.kind));
  // makeFacts() returns null rather than an empty row, which would still add the stack's spacing
  // of 16.
  if (QWidget* facts = makeFacts(info)) stack->addWidget(facts);
  // The copy protection banner is part of this section, so it appears only when the recording has
  // one of the facts tested here.
  if (info.recording && hasRecordingFacts(*info.recording)) stack->addWidget(makeRecording(*info.recording));
  stack->addWidget(makeExplanation(info.kind));
  setScrollPage(*this, content, contentMaximumWidth, PagePlacement::leading);
}

QWidget* InfoView::makeHeader(const QString& name, const FileKind& kind) {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);

  // One tint for tile, symbol and kind chip, so the three read as one mark of the kind.
  const Tint tint = kindTint(kind);
  auto* tile = new TintedBox(tint, 0.12, 12, header);
  // Fixed, so a long name can't squeeze it; the 34 wide symbol is centred with 11 on each side.
  tile->setFixedSize(56, 56);
  auto* tileLayout = new QVBoxLayout(tile);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  icon_ = new SymbolView(kindSymbol(kind), tint, 34, tile);
  tileLayout->addWidget(icon_, 0, Qt::AlignCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  fileName_ = name;
  auto* nameLabel = new TwoLineLabel(name, views::font(TextStyle::title2, true), header);
  kindChip_ = new Chip(qtext(displayName(kind)), tint, std::nullopt, header);
  // The eye in orange marks a kind that is recognised, the grey sign the rest, by the same test
  // that heading() puts first.
  supportChip_ = isRecognised(kind) ? new Chip(qtext(supportLabel(kind)), Tint::orange, "eye", header)
                                    : new Chip(qtext(supportLabel(kind)), Tint::gray, "nosign", header);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  chips->addWidget(kindChip_);
  chips->addWidget(supportChip_);
  chips->addStretch(1);
  // Centred beside the icon, the name and chips kept together.
  texts->addStretch(1);
  texts->addWidget(nameLabel);
  texts->addLayout(chips);
  texts->addStretch(1);

  row->addWidget(tile, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  return header;
}

// Adds a card for each value that is present; the order of the tests is the order on screen. The
// cards are collected in cards_ first, so the row is made only if there is something to put in it.
QWidget* InfoView::makeFacts(const ComingInfo& info) {
  const auto add = [this](const char* title, std::string_view symbol, const std::string& value) {
    cards_.push_back(new StatCard(uiText(title), qtext(value), symbol, Tint::accent));
  };
  if (info.size) add("Size", "internaldrive", byteCountText(*info.size));
  if (info.modified) add("Last changed", "calendar", lastChangedText(*info.modified));
  if (info.accessVersion) add("Version", "cylinder.split.1x2", displayName(*info.accessVersion));
  if (info.mppVersion) add("Saved by", "chart.bar.doc.horizontal", projectVersionName(*info.mppVersion));
  if (info.recording && info.recording->duration) add("Length", "clock", lengthText(*info.recording->duration));
  // Relies on cards_ being empty before the call, which holds because the constructor makes the
  // facts once.
  if (cards_.empty()) return nullptr;
  auto* facts = new QWidget;
  auto* row = new QHBoxLayout(facts);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // Adding a card to the row also gives it a parent, which it lacked until now.
  for (StatCard* card : cards_) row->addWidget(card);
  return facts;
}

QWidget* InfoView::makeRecording(const RecordingInfo& recording) {
  recording_ = new QWidget;
  auto* stack = new QVBoxLayout(recording_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(6);
  stack->addWidget(plainLabel(uiText("Recording"), TextStyle::headline, recording_));

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(4);
  grid->setColumnStretch(1, 1);
  // Pointers to the recording's own fields, so no text is copied; they are used only within this
  // call, while the recording is alive.
  const std::pair<const char*, const std::optional<std::string>*> rows[] = {{"Title", &recording.title},
                                                                            {"Episode", &recording.episode},
                                                                            {"Channel", &recording.channel},
                                                                            {"First aired", &recording.broadcast},
                                                                            {"About", &recording.summary}};
  for (const auto& [title, text] : rows) {
    const std::optional<QString> value = presentText(*text);
    // Skipped before a grid row is taken, so a missing value leaves no gap between its neighbours.
    if (!value) continue;
    // Read once before either label is added, since adding the first one would raise the count and
    // put the value a row lower.
    const int row = grid->rowCount();
    QLabel* label = plainLabel(uiText(title), TextStyle::body, recording_);
    label->setObjectName(QStringLiteral("recordingLabel"));
    setForeground(label, Tint::secondary);
    QLabel* shown = wrappedLabel(*value, TextStyle::body, recording_);
    shown->setObjectName(QStringLiteral("recordingValue"));
    // Selectable with the keyboard too, so a long summary can be copied without a mouse.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(shown, row, 1);
  }
  stack->addLayout(grid);
  if (recording.copyProtected) {
    stack->addWidget(new Banner(uiText("Windows marked this recording as copy-protected. Protected recordings can only "
                                       "be played by the Media Center that recorded them."),
                                "lock.fill", Tint::orange, std::nullopt, recording_));
  }
  return recording_;
}

// The box is made for each kind, with a heading even when paragraphs() is empty. shownHeading()
// depends on that label being there.
QWidget* InfoView::makeExplanation(const FileKind& kind) {
  explanation_ = new TintedBox(Tint::accent, 0.06, 12);
  auto* stack = new QVBoxLayout(explanation_);
  stack->setContentsMargins(16, 16, 16, 16);
  stack->setSpacing(10);
  QLabel* title = wrappedLabel(heading(kind), TextStyle::headline, explanation_);
  title->setObjectName(QStringLiteral("heading"));
  stack->addWidget(title);
  for (const QString& paragraph : paragraphs(kind)) {
    QLabel* label = wrappedLabel(paragraph, TextStyle::body, explanation_);
    label->setObjectName(QStringLiteral("paragraph"));
    stack->addWidget(label);
  }
  return explanation_;
}

// MARK: What is shown

std::vector<std::pair<QString, QString>> InfoView::recordingRows() const {
  // Stays empty when the card has no recording section.
  std::vector<std::pair<QString, QString>> rows;
  if (!recording_) return rows;
  const auto labels = recording_->findChildren<QLabel*>(QStringLiteral("recordingLabel"));
  const auto values = recording_->findChildren<QLabel*>(QStringLiteral("recordingValue"));
  // Bounded by the shorter list, so neither index can run past its end.
  for (qsizetype i = 0; i < std::min(labels.size(), values.size()); ++i)
    rows.emplace_back(labels[i]->text(), values[i]->text());
  return rows;
}

// Null both without a recording section and when the recording isn't marked as copy-protected.
Banner* InfoView::banner() const { return recording_ ? recording_->findChild<Banner*>() : nullptr; }

// Needs no null test: the constructor has built the explanation and its heading before anyone can
// call this.
QString InfoView::shownHeading() const { return explanation_->findChild<QLabel*>(QStringLiteral("heading"))->text(); }

// Reads back the labels themselves, in the order makeExplanation() added them; the heading has
// another object name and is not included.
QStringList InfoView::shownParagraphs() const {
  QStringList shown;
  for (QLabel* label : explanation_->findChildren<QLabel*>(QStringLiteral("paragraph"))) shown << label->text();
  return shown;
}

}  // namespace vx::views
