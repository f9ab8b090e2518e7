#pragma once
// Invisible helpers that tell a view which window it is in, and which undo stack that window
// publishes.

#include <QPointer>
#include <QUndoStack>
#include <QWidget>
#include <functional>

namespace sillwork {

class WindowReader {
 public:
  using Found = std::function<void(QWidget* window)>;

  // A zero-sized child that reports its window when it is shown, or given a new parent while shown:
  // callers hear the same window again and must accept repeats.
  class Probe : public QWidget {
   public:
    explicit Probe(QWidget* parent = nullptr);
    Found found;

   protected:
    bool event(QEvent* event) override;

   private:
    void report();
  };

  explicit WindowReader(Found found);

  // A probe placed behind `view`, holding this reader's `found`.
  Probe* makeView(QWidget* view) const;
  // Hands the probe this reader's `found` and reports the window the shown probe is in.
  void updateView(Probe* probe) const;

  Found found;
};

// A window publishes its undo stack in this property (a QPointer<QUndoStack>).
inline constexpr char undoManagerProperty[] = "undoManager";
void publishUndoManager(QWidget* window, QUndoStack* stack);
QUndoStack* windowUndoManager(const QWidget* window);

// Reports the undo stack of the view's window when the view first comes on screen, then again
// each time it becomes a different stack (or none): the window publishes another, or the view
// moves to a window with another.
class WindowUndoManagerReader : public QObject {
 public:
  using Found = std::function<void(QUndoStack*)>;
  WindowUndoManagerReader(QWidget* view, Found found);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QWidget* window);
  void changed();

  Found found_;
  QPointer<QWidget> view_;
  QPointer<QWidget> window_;
  QUndoStack* last_ = nullptr;  // compared only: it may be gone
  bool reported_ = false;
};

// Applies a WindowUndoManagerReader to the view; returns the view.
QWidget* readingWindowUndoManager(QWidget* view, WindowUndoManagerReader::Found found);

}  // namespace sillwork
