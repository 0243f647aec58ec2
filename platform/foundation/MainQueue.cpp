#include "platform/foundation/MainQueue.h"

#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace MainQueue {
namespace {

std::mutex& idMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::thread::id& mainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

// Taken while the library loads, which is on the thread that starts the program.
const bool recordedAtLoad = (mainThreadId(), true);

struct Job {
    std::function<void()> fn;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;
};

void runNow(Job& job) {
    try {
        job.fn();
    } catch (...) {
        job.error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        job.done = true;
    }
    job.finished.notify_one();
}

gboolean runJob(gpointer data) {
    std::shared_ptr<Job> job = *static_cast<std::shared_ptr<Job>*>(data);
    // Like a timer tick, a hand-over that falls into a nested wait runs once the wait is over;
    // the sender keeps waiting until then.
    RunLoop::performOutsideNestedWaits([job] { runNow(*job); });
    return G_SOURCE_REMOVE;
}

void releaseJob(gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); }

}  // namespace

void adoptCurrentThreadAsMain() {
    (void)recordedAtLoad;
    std::lock_guard<std::mutex> lock(idMutex());
    mainThreadId() = std::this_thread::get_id();
}

bool isMainThread() {
    std::lock_guard<std::mutex> lock(idMutex());
    return mainThreadId() == std::this_thread::get_id();
}

void sync(std::function<void()> fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
    // g_idle_add_full queues on the global default context, which the main thread serves,
    // whether or not it is iterating at this moment.
    g_idle_add_full(G_PRIORITY_DEFAULT, runJob, new std::shared_ptr<Job>(job), releaseJob);
    std::unique_lock<std::mutex> lock(job->mutex);
    job->finished.wait(lock, [&] { return job->done; });
    if (job->error) std::rethrow_exception(job->error);
}

}  // namespace MainQueue
}  // namespace platform
