#pragma once
// The card of a file the program recognises (or cannot identify) but does not open: what it
// is, the facts learnt without opening it (size, last change, version, recording details) and,
// in plain sentences, why it is not opened and what to do instead. It only shows.

#include <QScrollArea>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vellumrix/Model/AppModel.h"
#include "Vellumrix/Model/ComingInfo.h"

class QLabel;

namespace vx::views {

class Banner;
class Chip;
class StatCard;
class SymbolView;

class InfoView : public QScrollArea {
  Q_OBJECT

 public:
  InfoView(std::shared_ptr<OpenedFile> file, const ComingInfo& info, QWidget* parent = nullptr);

  // --- The card's words, one function each.
  // "1h 30m", "59m 59s", "45s": hours and minutes from an hour on, else minutes and seconds;
  // zero parts left out and the smaller unit cut, not rounded. Empty for no real length.
  static std::string lengthText(double seconds);
  // The date in the user's locale, medium style, local time: "Mar 4, 2024" in en_US.
  static std::string lastChangedText(std::chrono::system_clock::time_point time);
  // "Project 98", "Project 2000–2003", "Project 2007", "Project 2010 or later".
  static std::string projectVersionName(MPPVersion version);
  // The heading and paragraphs of the explanation box for a kind.
  static QString heading(const FileKind& kind);
  static std::vector<QString> paragraphs(const FileKind& kind);
  // InfoView.otherAppAdvice: what opens a file of another old format.
  static QString otherAppAdvice(OtherFormat format);

  // --- What is shown.
  SymbolView* icon() const { return icon_; }
  QString fileName() const { return fileName_; }
  Chip* kindChip() const { return kindChip_; }
  Chip* supportChip() const { return supportChip_; }
  // The fact cards in order; empty when no fact is known.
  const std::vector<StatCard*>& cards() const { return cards_; }
  // The recording section's rows as label and value; empty without the section.
  std::vector<std::pair<QString, QString>> recordingRows() const;
  bool hasRecordingSection() const { return recording_ != nullptr; }
  // The copy-protection banner; none when not shown.
  Banner* banner() const;
  QString shownHeading() const;
  QStringList shownParagraphs() const;

 private:
  QWidget* makeHeader(const QString& name, const FileKind& kind);
  QWidget* makeFacts(const ComingInfo& info);
  QWidget* makeRecording(const RecordingInfo& recording);
  QWidget* makeExplanation(const FileKind& kind);

  SymbolView* icon_ = nullptr;
  QString fileName_;
  Chip* kindChip_ = nullptr;
  Chip* supportChip_ = nullptr;
  std::vector<StatCard*> cards_;
  QWidget* recording_ = nullptr;
  QWidget* explanation_ = nullptr;
};

}  // namespace vx::views
