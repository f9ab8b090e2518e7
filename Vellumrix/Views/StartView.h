#pragma once
// What the main window's detail shows while no file is selected: an invitation to open old
// files with the "Open…" button, and the five kinds of file the program knows, each saying
// whether it opens or is only recognised.

#include <QScrollArea>
#include <QString>
#include <string_view>
#include <vector>

#include "Vellumrix/Model/AppModel.h"

class QGridLayout;
class QLabel;

namespace vx::views {

class Chip;
class ProminentButton;

class StartView : public QScrollArea {
  Q_OBJECT

 public:
  // One card of the format list.
  struct Format {
    std::string_view id;
    QString title;
    std::string_view detail;  // the extensions, shown as they stand
    std::string_view symbol;
    bool ready;  // opens as a table or a plan; otherwise only recognised

    friend bool operator==(const Format&, const Format&) = default;
  };
  // The five formats, in the order shown, titles in the user's language.
  static std::vector<Format> formats();

  // Columns of the format grid for the view's width: cards at least 230 wide, 12 apart, the
  // grid at most 760 wide inside the 32-point padding; one to three.
  static int columnsForWidth(int viewWidth);

  explicit StartView(AppModel& model, QWidget* parent = nullptr);

  ProminentButton* openButton() const { return openButton_; }
  int columns() const { return columns_; }
  // The format cards in the list's order.
  const std::vector<QWidget*>& cards() const { return cards_; }
  // A card's chip.
  static Chip* chip(QWidget* card);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeInvitation(AppModel& model);
  QWidget* makeCard(const Format& format);
  void placeCards(int columns);

  ProminentButton* openButton_ = nullptr;
  QWidget* grid_ = nullptr;
  QGridLayout* gridLayout_ = nullptr;
  std::vector<QWidget*> cards_;
  int columns_ = 0;
};

}  // namespace vx::views
