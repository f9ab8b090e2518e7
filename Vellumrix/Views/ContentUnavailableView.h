#pragma once
// Says why there is nothing to show: a large symbol, a title and a description, centred.

#include <QString>
#include <QWidget>
#include <string_view>

class QLabel;

namespace vx::views {

class SymbolView;

class ContentUnavailableView : public QWidget {
  Q_OBJECT

 public:
  // Title and description are shown as written (plain text); an empty description is hidden.
  ContentUnavailableView(std::string_view symbol, const QString& title, const QString& description = {},
                         QWidget* parent = nullptr);

  void setSymbol(std::string_view symbol);
  void setTitle(const QString& title);
  void setDescription(const QString& description);

  std::string_view symbol() const;
  QString title() const;
  QString description() const;

 private:
  SymbolView* symbol_;
  QLabel* title_;
  QLabel* description_;
};

}  // namespace vx::views
