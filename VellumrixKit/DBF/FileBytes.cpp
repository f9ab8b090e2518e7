#include "VellumrixKit/DBF/FileBytes.h"

#include <sys/mman.h>

namespace vx {

FileBytes::FileBytes(std::string bytes) {
  auto owned = std::make_shared<const std::string>(std::move(bytes));
  view_ = *owned;
  owner_ = std::move(owned);
}

FileBytes FileBytes::adoptMapping(const void* address, std::size_t size) {
  FileBytes b;
  b.owner_ = std::shared_ptr<const void>(address, [size](const void* p) { munmap(const_cast<void*>(p), size); });
  b.view_ = std::string_view(static_cast<const char*>(address), size);
  b.mapped_ = true;
  return b;
}

FileBytes FileBytes::adoptBuffer(std::unique_ptr<char[]> buffer, std::size_t size) {
  FileBytes b;
  b.view_ = std::string_view(buffer.get(), size);
  b.owner_ = std::shared_ptr<const char[]>(buffer.release(), std::default_delete<const char[]>());
  return b;
}

}  // namespace vx
