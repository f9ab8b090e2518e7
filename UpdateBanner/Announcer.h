#pragma once
// Spoken announcements for people who use a screen reader.

#include <QString>

namespace updatebanner {

class Announcer {
 public:
  virtual ~Announcer() = default;
  virtual void announce(const QString& text) = 0;
};

// An accessibility Alert carrying the text. There is no announcement priority to give it.
class AccessibilityAnnouncer : public Announcer {
 public:
  void announce(const QString& text) override;
};

}  // namespace updatebanner
