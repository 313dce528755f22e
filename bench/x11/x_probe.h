#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

// A second client of the X server, apart from the program under measurement: it sends
// pointer events through XTest, as a real mouse would arrive, and hears through XDamage the
// moment the server has drawn what the program sent back into its window.
namespace bench {

class XProbe {
  public:
    explicit XProbe(const std::string& display);
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    // Watches the window's pixels from now on, forgetting any window watched before.
    void watch(Window window);
    // Waits until the window's pixels have stayed unchanged for `quiet`, or `limit` passed.
    void settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

    // Each sends one event and gives the time until the window's pixels changed next, or
    // nothing when they did not within `limit`.
    std::optional<double> press_us(int button, std::chrono::milliseconds limit);
    std::optional<double> release_us(int button, std::chrono::milliseconds limit);
    std::optional<double> move_us(int x, int y, std::chrono::milliseconds limit);
    // Moves the pointer without measuring.
    void move(int x, int y);

  private:
    template <class Send>
    std::optional<double> measure(Send&& send, std::chrono::milliseconds limit);
    // Waits for the next change of the watched window's pixels until the deadline.
    bool wait_for_damage(std::chrono::steady_clock::time_point deadline);

    Display* display_ = nullptr;
    int damage_event_ = 0;
    unsigned long damage_ = 0;  // the XDamage object of the watched window, 0 for none
};

}  // namespace bench
