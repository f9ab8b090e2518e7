/*
 * Bounds long release notes and gets them into a text editor without costly layout. The text is
 * cut first, and the wrap mode is then chosen from the cut text, not from the full notes.
 * Measuring comes last: it relies on the editor already having its width, its wrap mode and its
 * text.
 */
#include "UpdateBanner/Engine/ShownNotes.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace updateengine {

QString shownNotes(const QString& notes) {
  if (notes.size() <= maximumShownNotes) return notes;
  // Only the neighbourhood of the cut is looked at: a grapheme is never that long in real text.
  const QString around = notes.left(maximumShownNotes + 64);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, around);
  graphemes.setPosition(maximumShownNotes);
  // If a surrogate pair fills positions 4999 and 5000, the cut moves back from 5000 to 4999 and
  // the pair is left out whole.
  qsizetype cut = graphemes.isAtBoundary() ? maximumShownNotes : graphemes.toPreviousBoundary();
  // No usable boundary before the limit: cut hard there rather than show nothing.
  if (cut <= 0) cut = maximumShownNotes;
  while (cut > 0 && notes.at(cut - 1).isSpace()) --cut;
  return notes.left(cut) + QChar(0x2026);
}

QTextOption::WrapMode notesWrap(const QString& shown) {
  qsizetype run = 0;
  for (QChar c : shown) {
    run = c.isSpace() ? 0 : run + 1;
    // A run of exactly 1000 still wraps at words; the 1001st character decides.
    if (run > longestWrappedRun) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

int notesHeight(QPlainTextEdit& editor, int limit) {
  QTextDocument* document = editor.document();
  const qreal margin = document->documentMargin();
  const qreal width = editor.width() - 2 * editor.frameWidth() - 2 * margin;
  // It scrolls unless its view is a point higher than the lines and the margins.
  qreal height = 2 * margin + 1;
  for (QTextBlock block = document->begin(); block.isValid() && height <= limit; block = block.next()) {
    QTextLayout layout(block.text(), document->defaultFont());
    layout.setTextOption(document->defaultTextOption());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && height <= limit; line = layout.createLine()) {
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      height += line.height();
    }
    layout.endLayout();
  }
  const int needed = static_cast<int>(std::ceil(height)) + 2 * editor.frameWidth();
  if (needed > limit) editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return std::min(limit, needed);
}

void showNotes(QPlainTextEdit& editor, const QString& notes) {
  const QString shown = shownNotes(notes);
  editor.setReadOnly(true);
  editor.setWordWrapMode(notesWrap(shown));
  editor.setPlainText(shown);
  editor.setAccessibleName(QStringLiteral("Release notes"));
}

}  // namespace updateengine
