#include "Vellumrix/Views/InfoView.h"

#include <QVBoxLayout>

#include "Vellumrix/Model/UserTexts.h"
#include "Vellumrix/Views/ContentUnavailableView.h"
#include "Vellumrix/Views/FileKindLook.h"
#include "Vellumrix/Views/Texts.h"

namespace vx::views {

InfoView::InfoView(std::shared_ptr<OpenedFile> file, const ComingInfo& info, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ContentUnavailableView(kindSymbol(info.kind), qtext(fileNameText(file->url())),
                                               qtext(displayName(info.kind) + " · " + supportLabel(info.kind)), this));
}

}  // namespace vx::views
