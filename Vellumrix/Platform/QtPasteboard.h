#pragma once
// The general pasteboard on Qt's clipboard.

#include "Vellumrix/Model/Pasteboard.h"

namespace vx::platform {

class QtPasteboard final : public Pasteboard {
 public:
  void setText(const std::string& text) override;
};

}  // namespace vx::platform
