#pragma once
// The help window's content: the topics in a sidebar and the selected topic's page beside it.
// Every new window opens on "Getting started". The pages are fixed texts; only the privacy page
// changes, with the language model's availability, while the window is open.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vellumrix/Model/AppModel.h"

class QListWidget;
class QPushButton;
class QScrollArea;
class QSplitter;

namespace vx::views {

// The two addresses of the support page: build settings, not user settings.
struct HelpLinks {
  std::string productPageURL;  // "https://…/"
  std::string supportMailURL;  // "mailto:…?subject=Vellumrix%20support"
  std::string supportAddress;  // the address alone, as the support paragraph shows it

  friend bool operator==(const HelpLinks&, const HelpLinks&) = default;
};

class HelpView : public QWidget {
  Q_OBJECT

 public:
  struct Topic {
    std::string_view id;
    QString title;
    std::string_view symbol;
    std::vector<QString> paragraphs;

    friend bool operator==(const Topic&, const Topic&) = default;
  };

  // The seven topics in order, worded for this availability of the language model.
  static std::vector<Topic> topics(const ai::AIAvailability& availability, const HelpLinks& links);

  HelpView(AppModel& model, HelpLinks links, QWidget* parent = nullptr);

  // The id of the selected topic; none when nothing is selected.
  std::optional<std::string> selection() const;
  QListWidget* sidebar() const { return sidebar_; }
  QSplitter* splitter() const { return splitter_; }
  // The scroll view that holds the page.
  QScrollArea* detail() const { return detail_; }
  // The page shown, or none when the detail is empty.
  QWidget* page() const { return page_; }
  // The page's paragraphs as shown.
  QStringList paragraphs() const;
  // The support page's two links; none on the other pages.
  QPushButton* mailLink() const;
  QPushButton* productPageLink() const;

  static constexpr int pageMaximumWidth = 640;

 private:
  void fillSidebar();
  void showSelection();
  QWidget* makePage(const Topic& topic);
  QWidget* makeLinks();

  AppModel& model_;
  HelpLinks links_;
  QSplitter* splitter_;
  QListWidget* sidebar_;
  QScrollArea* detail_;
  QWidget* page_ = nullptr;
  Subscription availabilityWatch_;
};

}  // namespace vx::views
