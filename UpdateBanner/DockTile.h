#pragma once
// The application icon's badge. Linux desktops have no Dock: the program's tile keeps the label in
// memory, where nobody sees it, so the banner's badge rules still hold and are tested.

#include <QString>
#include <optional>

namespace updatebanner {

class DockTile {
 public:
  virtual ~DockTile() = default;
  virtual std::optional<QString> badgeLabel() const = 0;
  // None removes the label.
  virtual void setBadgeLabel(std::optional<QString> label) = 0;
};

class InMemoryDockTile : public DockTile {
 public:
  std::optional<QString> badgeLabel() const override { return label_; }
  void setBadgeLabel(std::optional<QString> label) override { label_ = std::move(label); }

 private:
  std::optional<QString> label_;
};

}  // namespace updatebanner
