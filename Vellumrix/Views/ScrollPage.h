#pragma once
// The page of a vertical scroll view: content at most so wide, at the top, at the leading edge
// or centred, and as tall as its wrapped lines need at the width it gets. (An aligned layout
// item would take its size hint's width instead, and cut wrapped text short.)

#include <QScrollArea>

namespace vx::views {

enum class PagePlacement { leading, centred };

// Makes `scroll` a frameless vertical scroll view showing `content` (none: an empty page), which
// no Tab stops at. The previous page is deleted.
void setScrollPage(QScrollArea& scroll, QWidget* content, int maximumWidth, PagePlacement placement);

}  // namespace vx::views
