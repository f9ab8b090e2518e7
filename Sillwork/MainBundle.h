#pragma once
// What the running program says about itself: the facts a packaged application keeps beside its
// executable. The program sets them once at start-up from its build settings; a tool or a test host
// that sets nothing reads the facts of a bare executable (no names, no localisations).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sillwork {

struct MainBundle {
  std::optional<std::string> name;
  std::optional<std::string> displayName;
  std::optional<std::string> shortVersion;
  // The languages the program's own texts exist in ("Base" for texts of no language).
  std::vector<std::string> localizations;
  // The localisations chosen for this user, best first.
  std::vector<std::string> preferredLocalizations;
  std::filesystem::path path;
  std::string processName;

  bool operator==(const MainBundle&) const = default;

  // The name people see: the display name, else the name, else the process's.
  const std::string& shownName() const { return displayName ? *displayName : name ? *name : processName; }
  // Only a bundle whose path ends in ".app" (case-sensitive) is an application bundle.
  bool isApplicationBundle() const;

  // A bare executable's facts: its folder and file name, nothing else.
  static MainBundle host();
  // The program's bundle once `setMain` has run, otherwise `host()`. Main thread.
  static const MainBundle& main();
  // Set once, before anything reads `main()` (texts chosen earlier keep their language).
  static void setMain(MainBundle bundle);
};

}  // namespace sillwork
