#include "platform/foundation/Timer.h"

#include <glib.h>

#include <cmath>
#include <cstdio>

#include "platform/foundation/Milliseconds.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Trace.h"

namespace platform {

unsigned clampedMilliseconds(double milliseconds) {
    return milliseconds < 1.0 ? 1u : milliseconds > 4.0e9 ? 4000000000u : static_cast<unsigned>(milliseconds);
}

namespace {

// A source that is ready at its ready time and at no other; the timer moves that time itself.
gboolean dispatchTimerSource(GSource*, GSourceFunc callback, gpointer data) { return callback(data); }

GSourceFuncs timerSourceFuncs = {nullptr, nullptr, dispatchTimerSource, nullptr, nullptr, nullptr};

// The first slot of the schedule after now, in monotonic microseconds. Slots that passed while
// the loop was busy are dropped, not made up in a burst.
gint64 nextSlot(gint64 start, gint64 period, gint64 now) { return start + ((now - start) / period + 1) * period; }

}  // namespace

struct Timer::State {
    double interval = 0;
    bool repeats = false;
    void* userInfo = nullptr;
    std::function<void(Timer&)> fire;
    std::shared_ptr<void> target;
    // The main context's hold on the timer while it is scheduled.
    std::shared_ptr<Timer> self;
    GSource* source = nullptr;
    bool tickDeferred = false;
    // Tick n falls due at start + n × period, whenever the ticks before it ran.
    gint64 start = 0;
    gint64 period = 0;
};

Timer::Timer(std::unique_ptr<State> state) : state_(std::move(state)) {}

Timer::~Timer() {
    if (state_->source) {
        g_source_destroy(state_->source);
        g_source_unref(state_->source);
    }
}

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeInterval(double seconds, bool repeats,
                                                             std::function<void(Timer&)> block) {
    return schedule(seconds, repeats, std::move(block), nullptr, nullptr);
}

std::shared_ptr<Timer> Timer::schedule(double seconds, bool repeats, std::function<void(Timer&)> fire,
                                       std::shared_ptr<void> target, void* userInfo) {
    if (traceEnabled()) {
        char event[96];
        std::snprintf(event, sizeof event, "Timer.schedule %g repeats=%d", seconds, repeats ? 1 : 0);
        trace(event);
    }
    auto state = std::make_unique<State>();
    state->interval = seconds;
    state->repeats = repeats;
    state->userInfo = userInfo;
    state->fire = std::move(fire);
    state->target = std::move(target);
    std::shared_ptr<Timer> timer(new Timer(std::move(state)));

    // Like the platform's own timers, a non-positive interval becomes the shortest one.
    timer->state_->period = static_cast<gint64>(clampedMilliseconds(std::floor(seconds * 1000.0 + 0.5))) * 1000;
    timer->state_->start = g_get_monotonic_time();
    GSource* source = g_source_new(&timerSourceFuncs, sizeof(GSource));
    g_source_set_ready_time(source, timer->state_->start + timer->state_->period);
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(&Timer::dispatch), timer.get(), nullptr);
    GMainContext* context = g_main_context_get_thread_default();
    g_source_attach(source, context ? context : g_main_context_default());
    timer->state_->source = source;
    timer->state_->self = timer;
    return timer;
}

int Timer::dispatch(void* data) {
    auto* raw = static_cast<Timer*>(data);
    // Keeps the timer and its target alive through the call, whatever the call invalidates.
    std::shared_ptr<Timer> timer = raw->state_->self;
    if (!timer) return G_SOURCE_REMOVE;
    std::shared_ptr<void> target = timer->state_->target;
    std::function<void(Timer&)> fire = timer->state_->fire;
    const bool repeats = timer->state_->repeats;
    if (!repeats) timer->invalidate();
    if (RunLoop::insideNestedWait()) {
        // A tick during a nested wait comes right after it, unless the timer was stopped by then.
        // Ticks that fall due meanwhile make that one tick, as the platform's timers skip missed
        // firings: a page too busy to answer must not pile up a backlog of applications.
        if (!timer->state_->tickDeferred) {
            timer->state_->tickDeferred = true;
            RunLoop::performOutsideNestedWaits([timer, target, fire, repeats] {
                timer->state_->tickDeferred = false;
                if (!repeats || timer->isValid()) fire(*timer);
            });
        }
    } else {
        fire(*timer);
    }
    if (!timer->isValid()) return G_SOURCE_REMOVE;
    // From the time the tick ended, so that a tick that outlasts its period drops the next slot.
    State& state = *timer->state_;
    g_source_set_ready_time(state.source, nextSlot(state.start, state.period, g_get_monotonic_time()));
    return G_SOURCE_CONTINUE;
}

void Timer::invalidate() {
    if (!state_->self) return;
    if (traceEnabled()) trace("Timer.invalidate");
    if (state_->source) {
        g_source_destroy(state_->source);
        g_source_unref(state_->source);
        state_->source = nullptr;
    }
    state_->target.reset();
    state_->fire = nullptr;
    std::shared_ptr<Timer> keep = std::move(state_->self);
    state_->self.reset();
    // keep goes last, so the timer may end here when nothing else holds it.
}

bool Timer::isValid() const { return state_->self != nullptr; }

double Timer::timeInterval() const { return state_->interval; }

void* Timer::userInfo() const { return state_->userInfo; }

}  // namespace platform
