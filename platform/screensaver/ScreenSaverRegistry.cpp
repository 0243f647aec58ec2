#include <map>
#include <mutex>

#include "platform/foundation/SystemLog.h"
#include "platform/screensaver/ScreenSaverView.h"

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ScreenSaverViewFactory> classes;
};

Registry& registry() {
    // Never destroyed: bundles may register during static initialisation, in any order.
    static Registry* instance = new Registry;
    return *instance;
}

}  // namespace

void registerScreenSaverClass(const std::string& name, ScreenSaverViewFactory make) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.classes.emplace(name, std::move(make)).second)
        systemLog("ScreenSaverView: class " + name + " is registered twice; keeping the first");
}

std::shared_ptr<ScreenSaverView> makeScreenSaverView(const std::string& name) {
    ScreenSaverViewFactory make;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.classes.find(name);
        if (it == r.classes.end()) return nullptr;
        make = it->second;
    }
    return make();
}

bool isScreenSaverClassRegistered(const std::string& name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.classes.count(name) != 0;
}

}  // namespace platform
