#pragma once

#include <cstdint>
#include <stop_token>

#include "VellumrixKit/Table/RecordTable.h"

namespace vx::testing {

// Passes reads through to another table and requests stop on its own source once a given
// number of cells has been read, which pins where a loop looks for cancellation.
class CountingTable final : public RecordTable {
 public:
  CountingTable(const RecordTable& inner, std::int64_t stopAfterReads) : inner_(inner), stopAfter_(stopAfterReads) {}

  const std::vector<ColumnInfo>& columns() const override { return inner_.columns(); }
  std::int64_t rowCount() const override { return inner_.rowCount(); }
  CellValue cell(std::int64_t row, std::int64_t column) const override {
    count();
    return inner_.cell(row, column);
  }
  void cellInto(std::int64_t row, std::int64_t column, CellValue& out) const override {
    count();
    inner_.cellInto(row, column, out);
  }

  std::stop_token token() const { return source_.get_token(); }
  std::int64_t reads() const { return reads_; }

 private:
  void count() const {
    if (++reads_ == stopAfter_) source_.request_stop();
  }

  const RecordTable& inner_;
  std::int64_t stopAfter_;
  mutable std::int64_t reads_ = 0;
  mutable std::stop_source source_;
};

// A list of rows, the read after which stop is requested, and whether the call must give the
// empty result.
struct StopCase {
  const RowList& rows;
  std::int64_t stopAfterReads;
  bool cancelled;
};

}  // namespace vx::testing
