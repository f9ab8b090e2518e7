#include "AIKit/BootClock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

namespace vx::ai {
namespace {

// About 31 years: far beyond any limit, and safe for the kernel's timer arithmetic.
constexpr double longestSleep = 1e9;

timespec toTimespec(double seconds) {
  seconds = std::min(seconds, longestSleep);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
  if (ts.tv_sec == 0 && ts.tv_nsec == 0) ts.tv_nsec = 1;  // a zero value would disarm the timer
  return ts;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Without file descriptors to spare, sleep in short slices and look at the stop token between.
bool sleepInSlices(double seconds, const std::stop_token& stop) {
  timespec deadline{};
  clock_gettime(CLOCK_BOOTTIME, &deadline);
  timespec length = toTimespec(seconds);
  deadline.tv_sec += length.tv_sec;
  deadline.tv_nsec += length.tv_nsec;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  for (;;) {
    if (stop.stop_requested()) return false;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) return true;
    timespec slice{0, 10 * 1000000L};
    clock_nanosleep(CLOCK_BOOTTIME, 0, &slice, nullptr);
  }
}

}  // namespace

bool sleepOnBootClock(std::chrono::duration<double> duration, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  const double seconds = duration.count();
  if (!(seconds > 0)) return true;

  FileDescriptor timer(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC));
  FileDescriptor wake(::eventfd(0, EFD_CLOEXEC));
  if (timer.get() < 0 || wake.get() < 0) return sleepInSlices(seconds, stop);

  itimerspec spec{};
  spec.it_value = toTimespec(seconds);
  if (::timerfd_settime(timer.get(), 0, &spec, nullptr) != 0) return sleepInSlices(seconds, stop);

  // Declared after the descriptors so it is gone (and not running) before they close.
  std::stop_callback onStop(stop, [fd = wake.get()] {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
  });

  pollfd fds[2] = {{timer.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
  for (;;) {
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return sleepInSlices(seconds, stop);  // cannot happen with valid descriptors
    break;
  }
  return (fds[0].revents & POLLIN) && !stop.stop_requested();
}

}  // namespace vx::ai
