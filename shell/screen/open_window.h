// An open window owned by a scope: closed when the owner goes, the screen
// under it put back (or kept, for a window drawn to stay on the screen).
// Window numbers below 1 stand for no window (-1 where no screen is shown;
// window 0, the whole screen, is never closed this way), and a window that
// something else closed meanwhile is left alone.
#pragma once

#include "shell/screen/window.h"

namespace zq {

enum class WindowEnd : bool { kRestore, kKeep };

class OpenWindow {
 public:
  OpenWindow() = default;
  explicit OpenWindow(int window, WindowEnd end = WindowEnd::kRestore) : window_(window), end_(end) {}
  OpenWindow(OpenWindow&& other) noexcept : window_(other.release()), end_(other.end_) {}
  OpenWindow& operator=(OpenWindow&& other) noexcept {
    if (this != &other) {
      close();
      end_ = other.end_;
      window_ = other.release();
    }
    return *this;
  }
  OpenWindow(const OpenWindow&) = delete;
  OpenWindow& operator=(const OpenWindow&) = delete;
  ~OpenWindow() { close(); }

  int get() const { return window_; }
  // The window, no longer owned: the caller closes it.
  [[nodiscard]] int release() {
    int w = window_;
    window_ = -1;
    return w;
  }
  // Closes the window now; the owner is empty afterwards.
  void close() {
    if (window_ > 0 && window_ < kWindows && windows_state().win[window_].open)
      window_close(window_, end_ == WindowEnd::kRestore);
    window_ = -1;
  }

 private:
  int window_ = -1;
  WindowEnd end_ = WindowEnd::kRestore;
};

}  // namespace zq
