/*
 * Overlays build settings on the host's bundle, and derives the help window's links from the
 * addresses passed in.
 */
#include "Vellumrix/Shell/ProgramBundle.h"

#include "Vellumrix/BuildSettings.h"

namespace vx::shell {

sillwork::MainBundle programBundle() {
  auto bundle = sillwork::MainBundle::host();
  bundle.name = build::productName;
  bundle.displayName = build::productName;
  bundle.shortVersion = build::version;
  bundle.localizations = {"en"};
  bundle.preferredLocalizations = {"en"};
  return bundle;
}

std::string supportMailAddress(std::string mailURL) {
  constexpr std::string_view scheme = "mailto:";
  if (mailURL.starts_with(scheme)) mailURL.erase(0, scheme.size());
  // With no '?', find returns npos and substr keeps everything left.
  return mailURL.substr(0, mailURL.find('?'));
}

views::HelpLinks helpLinks(std::string productPageURL, std::string supportMailURL) {
  std::string address = supportMailAddress(supportMailURL);
  // Any '?' counts as a query, even with nothing after it, and leaves the link as given.
  if (supportMailURL.find('?') == std::string::npos) supportMailURL += "?subject=Vellumrix%20support";
  return {std::move(productPageURL), std::move(supportMailURL), std::move(address)};
}

}  // namespace vx::shell
