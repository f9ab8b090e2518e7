#include "UpdateBanner/Engine/ShownNotes.h"

#include <QPlainTextEdit>
#include <QTextBoundaryFinder>

namespace updateengine {

QString shownNotes(const QString& notes) {
  if (notes.size() <= maximumShownNotes) return notes;
  // Only the neighbourhood of the cut is looked at: a grapheme is never that long in real text.
  const QString around = notes.left(maximumShownNotes + 64);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, around);
  graphemes.setPosition(maximumShownNotes);
  qsizetype cut = graphemes.isAtBoundary() ? maximumShownNotes : graphemes.toPreviousBoundary();
  if (cut <= 0) cut = maximumShownNotes;
  while (cut > 0 && notes.at(cut - 1).isSpace()) --cut;
  return notes.left(cut) + QChar(0x2026);
}

QTextOption::WrapMode notesWrap(const QString& shown) {
  qsizetype run = 0;
  for (QChar c : shown) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > longestWrappedRun) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void showNotes(QPlainTextEdit& editor, const QString& notes) {
  const QString shown = shownNotes(notes);
  editor.setReadOnly(true);
  editor.setWordWrapMode(notesWrap(shown));
  editor.setPlainText(shown);
}

}  // namespace updateengine
