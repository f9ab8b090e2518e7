#pragma once
// The update engine the program talks to: it holds the feed address, checks on its own
// schedule once started, and reports every step to the user driver it was made with.

#include <QUrl>
#include <optional>
#include <string>

namespace updateengine {

class UpdateEngine {
 public:
  virtual ~UpdateEngine() = default;

  // Starts the scheduled checks; the error text when the engine cannot run.
  virtual std::optional<std::string> start() = 0;
  // The feed the engine reads; none when it has none or refused it.
  virtual std::optional<QUrl> feedAddress() const = 0;
  // Checks now, as a check the user started.
  virtual void checkForUpdates() = 0;
};

}  // namespace updateengine
