#pragma once

#include <functional>
#include <memory>

namespace platform {

// A timer on the calling thread's GLib main context (its thread-default context, else
// the global default one). While scheduled, the main context holds the timer and the timer
// holds its target: a repeating timer keeps its target alive until it is invalidated.
// A repeating timer keeps its schedule: tick n falls due n intervals after it was scheduled,
// however late the ticks before it ran. A tick due while the loop is busy comes once, late;
// the others that the busy spell passed are dropped.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    template <class T>
    static std::shared_ptr<Timer> scheduledTimerWithTimeInterval(double seconds, std::shared_ptr<T> target,
                                                                 void (T::*selector)(), void* userInfo, bool repeats) {
        T* raw = target.get();
        return schedule(
            seconds, repeats, [raw, selector](Timer&) { (raw->*selector)(); }, std::shared_ptr<void>(std::move(target)),
            userInfo);
    }

    // Block form; the timer holds nothing but the block.
    static std::shared_ptr<Timer> scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                                 std::function<void(Timer&)> block);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Removes the timer from its main context and releases its target. Safe from the timer's own callback.
    void invalidate();
    bool isValid() const;
    double timeInterval() const;
    void* userInfo() const;

private:
    struct State;
    explicit Timer(std::unique_ptr<State> state);
    static std::shared_ptr<Timer> schedule(double seconds, bool repeats, std::function<void(Timer&)> fire,
                                           std::shared_ptr<void> target, void* userInfo);
    static int dispatch(void* data);
    std::unique_ptr<State> state_;
};

}  // namespace platform
