// The guard's module lies in "webkit-extensions/" beside this library, wherever the library was
// installed or copied to.

#include "LocalFileGuard.h"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <set>
#include <string>

#include "guard/LocalFileGuardMessages.h"
#include "platform/foundation/SystemLog.h"

namespace platform {
namespace {

const char* const moduleName = "local-file-guard.so";

std::multiset<std::string> allowedFiles;
std::set<std::string> localPages;

GVariant* state() {
    GVariantBuilder files, pages;
    g_variant_builder_init(&files, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&pages, G_VARIANT_TYPE("as"));
    for (auto it = allowedFiles.begin(); it != allowedFiles.end(); it = allowedFiles.upper_bound(*it))
        g_variant_builder_add(&files, "s", it->c_str());
    for (const std::string& page : localPages) g_variant_builder_add(&pages, "s", page.c_str());
    return g_variant_new("(asas)", &files, &pages);
}

void onInitializeExtensions(WebKitWebContext* context, gpointer) {
    webkit_web_context_set_web_extensions_initialization_user_data(context, state());
}

// The running web processes learn of a change before any load that the caller asks for next.
void tellRunningProcesses() {
    webkit_web_context_send_message_to_all_extensions(webkit_web_context_get_default(),
                                                      webkit_user_message_new(LOCAL_FILE_GUARD_STATE, state()));
}

std::string folderOfThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&installLocalFileGuard), &info) == 0 || !info.dli_fname) return "";
    const std::string library = info.dli_fname;
    const size_t slash = library.rfind('/');
    return slash == std::string::npos ? "." : library.substr(0, slash);
}

}  // namespace

bool installLocalFileGuard() {
    static const bool installed = [] {
        const std::string folder = folderOfThisLibrary() + "/webkit-extensions";
        if (!g_file_test((folder + "/" + moduleName).c_str(), G_FILE_TEST_IS_REGULAR)) {
            systemLog("WebView: " + folder + "/" + moduleName +
                      " is missing; pages from elsewhere may display no local file");
            return false;
        }
        WebKitWebContext* context = webkit_web_context_get_default();
        webkit_web_context_set_web_extensions_directory(context, folder.c_str());
        g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(onInitializeExtensions), nullptr);
        return true;
    }();
    return installed;
}

void guardAllowFile(const std::string& path) {
    allowedFiles.insert(path);
    tellRunningProcesses();
}

void guardForgetFile(const std::string& path) {
    const auto it = allowedFiles.find(path);
    if (it == allowedFiles.end()) return;
    allowedFiles.erase(it);
    tellRunningProcesses();
}

void guardAddLocalPage(const std::string& path) {
    if (localPages.insert(path).second) tellRunningProcesses();
}

}  // namespace platform
