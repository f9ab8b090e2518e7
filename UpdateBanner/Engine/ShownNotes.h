#pragma once
// Release notes as a window shows them. A feed may carry notes longer than anyone reads, or one
// unbroken run of a quarter of a megabyte; laying such text out would hold the window thread for
// seconds. A window therefore shows a bounded beginning, ended by "…", and wraps a run too long
// for a line anywhere.

#include <QString>
#include <QTextOption>

class QPlainTextEdit;

namespace updateengine {

// Some five screens of the popover: more than anyone reads there.
inline constexpr qsizetype maximumShownNotes = 5000;

// The notes themselves when they are short enough; else their beginning, cut between two
// characters as the reader sees them, and "…".
QString shownNotes(const QString& notes);

// Wrapped at word boundaries; anywhere when a run without a space is longer than this, since Qt
// looks for the end of a run afresh for each line it breaks out of it (time growing with the
// square of the run).
inline constexpr qsizetype longestWrappedRun = 1000;
QTextOption::WrapMode notesWrap(const QString& shown);

// Shows the notes in a read-only editor, bounded and wrapped as above, named "Release notes" for a
// screen reader.
void showNotes(QPlainTextEdit& editor, const QString& notes);

// The height the editor's notes take at its width, counted no further than `limit`, the lines
// laid out as the editor lays them out. When they need more, the editor's scroll bar is there
// from the start, so that it lays them out once, at the width they keep.
int notesHeight(QPlainTextEdit& editor, int limit);

}  // namespace updateengine
