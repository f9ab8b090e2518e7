#include "Vellumrix/Model/Observation.h"

#include <algorithm>

namespace vx {

Subscription::Subscription(Subscription&& other) noexcept
    : core_(std::move(other.core_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    reset();
    core_ = std::move(other.core_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Subscription::~Subscription() { reset(); }

void Subscription::reset() {
  if (auto core = core_.lock()) core->remove(id_);
  core_.reset();
  id_ = 0;
}

bool Subscription::isActive() const {
  auto core = core_.lock();
  return core && core->contains(id_);
}

namespace detail {

struct ObserverCore::Entry {
  std::uint64_t id;
  int key;
  Callback callback;
  bool active = true;
};

Subscription ObserverCore::add(int key, Callback callback) {
  std::uint64_t id = nextID_++;
  entries_.push_back(std::make_shared<Entry>(Entry{id, key, std::move(callback)}));
  return Subscription(weak_from_this(), id);
}

void ObserverCore::remove(std::uint64_t id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
  if (it == entries_.end()) return;
  (*it)->active = false;
  entries_.erase(it);
}

bool ObserverCore::contains(std::uint64_t id) const {
  return std::any_of(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
}

void ObserverCore::notify(int key) {
  // The snapshot keeps each callback alive while it runs, even if it ends its own subscription;
  // `self` keeps the registry alive if a callback destroys the object that owns it.
  auto self = shared_from_this();
  std::vector<std::shared_ptr<Entry>> hearing;
  for (const auto& entry : entries_) {
    if (entry->key == key || entry->key == -1) hearing.push_back(entry);
  }
  for (const auto& entry : hearing) {
    if (entry->active) entry->callback(key);
  }
}

}  // namespace detail
}  // namespace vx
