#pragma once
// How views hear about model changes. A view subscribes to one property of one model object
// (or to all of an object's changes) and keeps the returned Subscription as a member: when
// the view is destroyed the subscription ends, and when the object dies first the token is
// simply inert. Callbacks run synchronously inside the write, on the main thread, after the
// new value is stored; they must return at once (post dialogs, never run one). A callback may
// subscribe, unsubscribe (itself included) and write other properties; a subscription made
// during a notification hears the next one, not the current one.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vx {

namespace detail {
class ObserverCore;
}

// Ends its subscription when destroyed or reset. Move-only; safe whichever of the token and
// the observed object dies first.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  void reset();
  // Whether the object is still there and this token still subscribed.
  bool isActive() const;

 private:
  friend class detail::ObserverCore;
  Subscription(std::weak_ptr<detail::ObserverCore> core, std::uint64_t id) : core_(std::move(core)), id_(id) {}

  std::weak_ptr<detail::ObserverCore> core_;
  std::uint64_t id_ = 0;
};

namespace detail {

// Untyped registry: keys are property numbers, -1 hears every key.
class ObserverCore : public std::enable_shared_from_this<ObserverCore> {
 public:
  using Callback = std::function<void(int key)>;

  Subscription add(int key, Callback callback);
  void remove(std::uint64_t id);
  bool contains(std::uint64_t id) const;
  void notify(int key);

 private:
  struct Entry;
  std::uint64_t nextID_ = 1;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace detail

// What makes a model object observable: its observers, by the object's Property enumeration.
// The object derives from it and calls notify() after each notifying write.
template <typename Property>
class Observable {
 public:
  // Runs `callback` after every notifying write of `property`.
  Subscription observe(Property property, std::function<void()> callback) const {
    return core_->add(static_cast<int>(property), [callback = std::move(callback)](int) { callback(); });
  }
  // Runs `callback` with the property after every notifying write of any property.
  Subscription observeChanges(std::function<void(Property)> callback) const {
    return core_->add(-1, [callback = std::move(callback)](int key) { callback(static_cast<Property>(key)); });
  }

 protected:
  Observable() : core_(std::make_shared<detail::ObserverCore>()) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  ~Observable() = default;

  void notify(Property property) const { core_->notify(static_cast<int>(property)); }

 private:
  std::shared_ptr<detail::ObserverCore> core_;
};

// Stores `value` in `field`; true (and the caller notifies) only when it differs.
template <typename T>
bool storeChanged(T& field, T value) {
  if (field == value) {
    field = std::move(value);
    return false;
  }
  field = std::move(value);
  return true;
}

}  // namespace vx
