#pragma once

#include <cstdint>

namespace vx::hardening {

// Counts the bytes the program holds through operator new (this test program replaces it), so
// that a test can bound what a reader allocates for a hostile input.
class AllocationMeter {
 public:
  // Starts measuring from the bytes held now.
  AllocationMeter();
  // The most bytes held at once since construction, beyond those held at construction.
  std::int64_t peakGrowth() const;

 private:
  std::int64_t start_;
};

}  // namespace vx::hardening
