/*
 * Hashes a note over the same four members that equality compares, so equal notes get equal
 * hashes; promised() and found() reach both numbers whatever the kind.
 */
#include "VellumrixKit/DBF/DBFNote.h"

#include "VellumrixKit/DBF/ByteOrder.h"

std::size_t std::hash<vx::DBFNote>::operator()(const vx::DBFNote& n) const noexcept {
  std::size_t seed = static_cast<std::size_t>(n.kind());
  vx::bytes::hashCombine(seed, std::hash<std::int64_t>{}(n.promised()));
  vx::bytes::hashCombine(seed, std::hash<std::int64_t>{}(n.found()));
  vx::bytes::hashCombine(seed, std::hash<std::string>{}(n.expected()));
  return seed;
}
