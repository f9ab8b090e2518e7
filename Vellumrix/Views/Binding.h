#pragma once
// A value of the model that a control shows and changes: how to read it, write it and hear of
// its changes. Controls keep the subscription, so a destroyed control hears nothing more.

#include <functional>

#include "Vellumrix/Model/Observation.h"

namespace vx::views {

template <typename T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
  // Calls back after every change of the value; none for a value that never changes.
  std::function<Subscription(std::function<void()>)> observe;
};

}  // namespace vx::views
