// The look layer: symbols, colours, text styles and the two placeholder views.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <set>

#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/Look.h"
#include "Vellumrix/Views/ProgressView.h"
#include "Vellumrix/Views/Symbols.h"
#include "support/ViewTesting.h"

using namespace vx::views;

namespace {

// Every symbol name the views use.
const std::vector<std::string_view> viewSymbols = {"tablecells",
                                                   "chart.bar.doc.horizontal",
                                                   "play.rectangle",
                                                   "doc",
                                                   "questionmark.square.dashed",
                                                   "tray",
                                                   "exclamationmark.triangle",
                                                   "exclamationmark.triangle.fill",
                                                   "folder",
                                                   "square.and.arrow.up",
                                                   "sidebar.right",
                                                   "lock",
                                                   "lock.fill",
                                                   "lock.shield",
                                                   "list.number",
                                                   "rectangle.split.3x1",
                                                   "trash",
                                                   "calendar",
                                                   "character.book.closed",
                                                   "magnifyingglass",
                                                   "text.magnifyingglass",
                                                   "checkmark",
                                                   "xmark.circle.fill",
                                                   "eye",
                                                   "nosign",
                                                   "internaldrive",
                                                   "cylinder.split.1x2",
                                                   "clock",
                                                   "calendar.day.timeline.left",
                                                   "checklist",
                                                   "flag.checkered",
                                                   "chart.pie",
                                                   "diamond",
                                                   "play.circle",
                                                   "envelope",
                                                   "gearshape",
                                                   "arrow.down.circle",
                                                   "info.circle.fill",
                                                   "xmark"};

// Paints one symbol over the whole of a transparent square, so a pixel with alpha in the result is
// ink from paintSymbol. A name that paints nothing leaves the image fully transparent, which the
// unknown-name test relies on.
QImage render(std::string_view name, int side = 48, QColor ink = Qt::black) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintSymbol(painter, QRectF(0, 0, side, side), name, ink);
  return image;
}

// Only alpha is looked at, never colour, so the count works for any tint. The threshold of 64 out
// of 255 drops faint antialiased edges; each comparison adds 0 or 1 to the sum.
int inkedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 64;
  }
  return count;
}

// Setting a role without a colour group fills the active, inactive and disabled groups alike.
// Roles other than these two keep the values of the default palette.
QPalette paletteWith(QColor window, QColor text) {
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  return palette;
}

}  // namespace

TEST(Symbols, EveryNameTheViewsUseDrawsItsOwnPicture) {
  std::set<QByteArray> pictures;
  for (auto name : viewSymbols) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(hasSymbol(name));
    // The bounds below are written for render's default side of 48 and must change with it. Of
    // 2304 pixels, integer division gives 2304 / 25 = 92 and 2304 * 3 / 4 = 1728, so a symbol
    // passes with 93 to 1727 inked pixels.
    const QImage image = render(name);
    // Ink, but not a filled square: a line drawing inside its frame.
    EXPECT_GT(inkedPixels(image), 48 * 48 / 25);
    EXPECT_LT(inkedPixels(image), 48 * 48 * 3 / 4);
    // A deep copy of the pixels, since the image is gone at the end of the round while the set
    // lives on. At four bytes a pixel the rows have no padding, so equal bytes mean equal
    // pictures.
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
    EXPECT_TRUE(pictures.insert(bytes).second) << "drawn like another symbol";
  }
  // Catches the other direction: a symbol added to the look layer but not to viewSymbols passes
  // the loop unnoticed and only shows up in this count.
  EXPECT_EQ(symbolNames().size(), viewSymbols.size());
}

TEST(Symbols, AnUnknownNameDrawsNothing) {
  // One letter short of the real "tablecells", so a lookup that accepted prefixes or near matches
  // would fail here.
  EXPECT_FALSE(hasSymbol("tablecell"));
  EXPECT_EQ(inkedPixels(render("tablecell")), 0);
  EXPECT_TRUE(symbolIcon("tablecell").isNull());
}

TEST(Symbols, IconsKeepTheirTintAndGreyWhenDisabled) {
  const QIcon icon = symbolIcon("folder", QColor(255, 0, 0));
  const QImage normal = icon.pixmap(32, 32, QIcon::Normal).toImage();
  const QImage disabled = icon.pixmap(32, 32, QIcon::Disabled).toImage();
  // Takes the first fully opaque pixel, row by row, because antialiased edges are blended and may
  // not hold the exact tint. Without such a pixel it returns an invalid colour, which equals
  // neither expected value, so an empty pixmap fails too.
  auto inkColour = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) == 255) return QColor(image.pixel(x, y));
      }
    }
    return QColor();
  };
  EXPECT_EQ(inkColour(normal), QColor(255, 0, 0));
  EXPECT_EQ(inkColour(disabled), QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST(Colours, LabelsFollowTheTextColourAndNamedColoursTheirVariant) {
  const QPalette light = paletteWith(Qt::white, QColor(20, 20, 20));
  const QPalette dark = paletteWith(QColor(30, 30, 30), QColor(240, 240, 240));
  EXPECT_EQ(color(Tint::primary, light), QColor(20, 20, 20));
  // rgb() leaves the alpha out of the comparison. Secondary has the text's colour but is
  // translucent, as the check on its alpha further down shows, so comparing whole colours would
  // fail.
  EXPECT_EQ(color(Tint::secondary, dark).rgb(), QColor(240, 240, 240).rgb());
  EXPECT_LT(color(Tint::tertiary, light).alphaF(), color(Tint::secondary, light).alphaF());
  EXPECT_LT(color(Tint::secondary, light).alphaF(), 1.0);
  EXPECT_NE(color(Tint::indigo, light), color(Tint::indigo, dark));
  EXPECT_NEAR(color(Tint::accent, light, 0.12).alphaF(), 0.12, 0.01);
  // The opacity argument multiplies the alpha a tint already has and does not replace it:
  // secondary at 0.5 ends at half its usual alpha, while accent at 0.12 above ends at 0.12.
  EXPECT_NEAR(color(Tint::secondary, light, 0.5).alphaF(), color(Tint::secondary, light).alphaF() / 2, 0.01);
  std::set<QRgb> named;
  // Collected in a set, so two tints sharing a colour would leave fewer than five entries.
  for (Tint t : {Tint::indigo, Tint::teal, Tint::orange, Tint::gray, Tint::green}) named.insert(color(t, light).rgb());
  EXPECT_EQ(named.size(), 5u);
}

TEST(Colours, ContrastRatiosAreTheGuidelinesOnes) {
  // Black on white is the largest ratio, (1 + 0.05) / (0 + 0.05) = 21. Swapping the arguments must
  // not change it, and a colour against itself gives 1.
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(QColor(0x30, 0x8c, 0xc6), QColor(0x30, 0x8c, 0xc6)), 1.0, 0.001);
  // The guidelines' own examples: #777 on white just misses 4.5, #767676 makes it.
  EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
  EXPECT_GE(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.5);
  // A translucent ink counts as laid over its background: black at half opacity on white is #808080.
  QColor half(Qt::black);
  // Half of black over white is 127.5 per channel, which rounds to 128 or 0x80. The tolerance
  // below absorbs that rounding.
  half.setAlphaF(0.5);
  EXPECT_NEAR(contrastRatio(half, Qt::white), contrastRatio(QColor(0x80, 0x80, 0x80), Qt::white), 0.05);
}

// Desktops' palettes: a light and a dark one, and one whose inactive selection is its own.
std::vector<std::pair<const char*, QPalette>> desktopPalettes() {
  auto palettes = vx::testing::lightAndDarkPalettes();
  QPalette own = QApplication::style()->standardPalette();
  own.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xc8, 0xd8, 0xe8));
  own.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  // Must stay third: the muted-selection test fetches this palette by index 2, which also relies
  // on the helper returning exactly two palettes.
  palettes.emplace_back("own inactive", own);
  return palettes;
}

TEST(Colours, TheFocusFrameStandsOutAgainstTheSelectionAndThePlainRows) {
  for (const auto& [name, palette] : desktopPalettes()) {
    SCOPED_TRACE(name);
    const QColor selection = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor alternate = palette.color(QPalette::Active, QPalette::AlternateBase);
    // The list holds the backgrounds the frame has to stand out against at once: one for a
    // selected row, two for plain rows, where a single colour must reach the contrast on both base
    // and alternate.
    const QColor onSelection = focusFrameColor(palette, {selection});
    const QColor onRows = focusFrameColor(palette, {base, alternate});
    EXPECT_GE(contrastRatio(onSelection, selection), focusFrameContrast) << onSelection.name().toStdString();
    EXPECT_GE(contrastRatio(onRows, base), focusFrameContrast) << onRows.name().toStdString();
    EXPECT_GE(contrastRatio(onRows, alternate), focusFrameContrast) << onRows.name().toStdString();
  }
  // A selection colour close to white leaves black.
  QPalette pale = QApplication::style()->standardPalette();
  // Against #ddeeff, white reaches a ratio of only about 1.2 and the #dddddd text even less, while
  // black reaches about 17.7. The palette's own light text colours are therefore no use for the
  // frame.
  pale.setColor(QPalette::Highlight, QColor(0xdd, 0xee, 0xff));
  pale.setColor(QPalette::HighlightedText, Qt::white);
  pale.setColor(QPalette::Text, QColor(0xdd, 0xdd, 0xdd));
  EXPECT_EQ(focusFrameColor(pale, {pale.color(QPalette::Highlight)}), QColor(Qt::black));
}

TEST(Colours, ASelectionWithoutTheFocusIsMutedAndStaysReadable) {
  for (const auto& [name, palette] : desktopPalettes()) {
    SCOPED_TRACE(name);
    const SelectionLook focused = selectionLook(palette, true);
    const SelectionLook unfocused = selectionLook(palette, false);
    EXPECT_EQ(focused.fill, palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_FALSE(focused.muted);
    EXPECT_NE(unfocused.fill, focused.fill) << "focus can be seen";
    EXPECT_NE(unfocused.fill, palette.color(QPalette::Active, QPalette::Base)) << "and so can the selection";
    EXPECT_GE(contrastRatio(unfocused.ink, unfocused.fill), 4.5);
  }
  // Copied out by value, because the vector returned by desktopPalettes() is destroyed at the end
  // of this statement.
  const QPalette own = desktopPalettes()[2].second;
  EXPECT_EQ(selectionLook(own, false).fill, QColor(0xc8, 0xd8, 0xe8)) << "the desktop's own inactive selection";
  // Muted tells whether the fill was toned down, not whether the focus is missing: an inactive
  // colour supplied by the palette is used as it is.
  EXPECT_FALSE(selectionLook(own, false).muted);
}

TEST(TextStyles, RunFromLargeTitleDownToCaption) {
  // Starts above any expected size so that the first style passes. Neighbours may be equally
  // large, which is why headline is also told from body by its weight.
  qreal previous = 1000;
  for (TextStyle style :
       {TextStyle::largeTitle, TextStyle::title, TextStyle::title2, TextStyle::title3, TextStyle::headline,
        TextStyle::body, TextStyle::callout, TextStyle::subheadline, TextStyle::footnote, TextStyle::caption}) {
    EXPECT_LE(font(style).pointSizeF(), previous);
    previous = font(style).pointSizeF();
  }
  EXPECT_EQ(font(TextStyle::body).pointSizeF(), QApplication::font().pointSizeF());
  EXPECT_GT(font(TextStyle::headline).weight(), font(TextStyle::body).weight());
  EXPECT_GT(font(TextStyle::largeTitle).pointSizeF(), font(TextStyle::body).pointSizeF() * 1.5);
}

TEST(PlainText, MarkupFromOutsideShowsAsWritten) {
  // The label has no parent to delete it, so the test owns it.
  std::unique_ptr<QLabel> label(plainLabel(QStringLiteral("<b>x</b> <img src=/etc/passwd>")));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QStringLiteral("<b>x</b> <img src=/etc/passwd>"));
  // A tooltip has no text format to set, and Qt guesses from the content whether it is rich text.
  // Escaping the markup inside a real paragraph settles the guess, and pre-wrap keeps line breaks
  // and spaces.
  EXPECT_EQ(plainToolTip(QStringLiteral("<b>x</b>")),
            QStringLiteral("<p style='white-space:pre-wrap'>&lt;b&gt;x&lt;/b&gt;</p>"));
  // Empty text must stay empty and not become an empty paragraph, since Qt shows no tooltip for an
  // empty string.
  EXPECT_EQ(plainToolTip(QString()), QString());
}

TEST(ContentUnavailableView, ShowsSymbolTitleAndAWrappedDescriptionInFull) {
  // Six repeats make 264 characters, far too many for one line within the 420 pixel limit, so the
  // description has to wrap.
  const QString description = QStringLiteral("<i>Drop</i> old files here, or choose Open. ").repeated(6);
  ContentUnavailableView view("tray", QStringLiteral("No Files <b>Open</b>"), description);
  view.resize(500, 400);
  view.show();
  // The layout gives the labels their final geometry only once the view is shown and its events
  // have run; the size checks below depend on that.
  QApplication::processEvents();
  EXPECT_EQ(view.symbol(), "tray");
  const auto labels = view.findChildren<QLabel*>();
  // Title and description, in that order; the symbol is not a QLabel. The assertion stops the test
  // before labels[1] is read out of range.
  ASSERT_EQ(labels.size(), 2);
  for (QLabel* label : labels) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->isVisible());
    // Every wrapped line has room.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(label->width(), 420);
  }
  EXPECT_EQ(labels[1]->text(), description);
  // An empty description hides its label, leaving no blank space for it under the title.
  view.setDescription(QString());
  EXPECT_FALSE(labels[1]->isVisible());
}

TEST(ProgressView, IsABusyBarOverItsText) {
  ProgressView view(QStringLiteral("Reading <b>a</b>.dbf…"));
  view.resize(400, 300);
  view.show();
  QApplication::processEvents();
  auto* bar = view.findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  // With the minimum at its default of 0, a maximum of 0 turns a QProgressBar into a busy
  // indicator without a percentage.
  EXPECT_EQ(bar->maximum(), 0);
  auto* text = view.findChild<QLabel*>();
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_EQ(view.text(), QStringLiteral("Reading <b>a</b>.dbf…"));
  EXPECT_LT(bar->geometry().bottom(), text->geometry().top());
}
