#pragma once

// How long the machine itself stops now and then. A thread that sleeps a
// millisecond at a time notes how late it wakes; on a virtual machine the
// whole guest is sometimes held for tens of milliseconds, and every process
// in it with it. A pause a benchmark sees that is no longer than these, in
// the same stretch of time, may be the machine's and not the program's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace morvane::test {

class MachineStallWatch {
public:
    MachineStallWatch() : thread_([this] { watch(); }) {}
    ~MachineStallWatch() { stop(); }
    MachineStallWatch(const MachineStallWatch&) = delete;
    MachineStallWatch& operator=(const MachineStallWatch&) = delete;

    // The longest late wake-up since the last mark (or the start).
    void mark() { sinceMarkUs_ = 0; }
    double longestSinceMarkMs() const { return static_cast<double>(sinceMarkUs_.load()) / 1000.0; }

    // Stops watching and prints what was seen, as one line after `indent`.
    void report(const char* indent = "")
    {
        stop();
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        std::printf("%sthe machine itself over this run: a 1 ms sleep woke up to %.1f ms late, %d times later than a "
                    "frame (16 ms) in %.0f s\n",
                    indent, static_cast<double>(longestLateUs_.load()) / 1000.0, lateByAFrame_.load(), seconds);
    }

private:
    using Clock = std::chrono::steady_clock;

    void stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    void watch()
    {
        auto last = Clock::now();
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto now = Clock::now();
            const long long lateUs =
                std::chrono::duration_cast<std::chrono::microseconds>(now - last).count() - 1000;
            if (lateUs > longestLateUs_.load())
                longestLateUs_ = lateUs;
            if (lateUs > sinceMarkUs_.load())
                sinceMarkUs_ = lateUs;
            if (lateUs > 16000)
                ++lateByAFrame_;
            last = now;
        }
    }

    const Clock::time_point start_ = Clock::now();
    std::atomic<bool> done_{false};
    std::atomic<long long> longestLateUs_{0};
    std::atomic<long long> sinceMarkUs_{0};
    std::atomic<int> lateByAFrame_{0};
    std::thread thread_;   // last: starts once the figures above are set
};

} // namespace morvane::test
