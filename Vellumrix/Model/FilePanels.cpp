/*
 * Completes a typed save name with its extension, and plays the panels for tests: each fake panel
 * records its request, runs whileOpen if one is set, then hands back the preset answer.
 */
#include "Vellumrix/Model/FilePanels.h"

#include <algorithm>

namespace vx {

std::filesystem::path FilePanels::withExtension(const std::filesystem::path& name, std::string_view extension) {
  const std::string& bytes = name.native();
  std::string wanted = "." + std::string(extension);
  // Folds ASCII letters only, whatever the locale, so the bytes of other characters must match
  // exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The name must be longer than the suffix, which also keeps the step back from its end in range.
  // With "csv", "a.CSV" stays, "acsv" becomes "acsv.csv" and a bare ".csv" becomes ".csv.csv".
  bool hasIt = bytes.size() > wanted.size() &&
               std::equal(wanted.begin(), wanted.end(), bytes.end() - static_cast<std::ptrdiff_t>(wanted.size()),
                          [&](char a, char b) { return lower(a) == lower(b); });
  return hasIt ? name : std::filesystem::path(bytes + wanted);
}

std::vector<std::filesystem::path> FakeFilePanels::openFilesAndFolders(const std::string& message,
                                                                       const std::string& prompt) {
  requests.push_back({Kind::openFilesAndFolders, message, prompt, {}, std::nullopt, {}});
  // Runs after the request is recorded and before the answer is read, so it can inspect the one
  // and still change the other.
  if (whileOpen) whileOpen();
  return openAnswer;
}

std::optional<std::filesystem::path> FakeFilePanels::chooseFolder(const std::string& message, const std::string& prompt,
                                                                  const std::filesystem::path& directory) {
  requests.push_back({Kind::chooseFolder, message, prompt, directory, std::nullopt, {}});
  if (whileOpen) whileOpen();
  return folderAnswer;
}

std::optional<std::filesystem::path> FakeFilePanels::save(const std::filesystem::path& directory,
                                                          const std::filesystem::path& proposedName,
                                                          const SaveType& type) {
  requests.push_back({Kind::save, {}, {}, proposedName, type, directory});
  if (whileOpen) whileOpen();
  return saveAnswer;
}

void FakeFilePanels::alert(const std::string& title, const std::string& message) { alerts.push_back({title, message}); }

}  // namespace vx
