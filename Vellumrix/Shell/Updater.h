#pragma once
// Stand-in for the update check: the shared updater the launch makes, empty until the update
// check lands.

namespace vx::shell {

class Updater {
 public:
  // Made on first use; never released.
  static Updater& shared() {
    static Updater updater;
    return updater;
  }

 private:
  Updater() = default;
};

}  // namespace vx::shell
