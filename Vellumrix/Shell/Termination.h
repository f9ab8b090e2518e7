#pragma once
// SIGINT and SIGTERM end the program the way Quit does: the signal handler only writes a byte,
// and the event loop turns it into a quit.

#include <QObject>

class QSocketNotifier;

namespace vx::shell {

class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; one instance per process.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void received(int signal);

 private:
  void drain();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vx::shell
