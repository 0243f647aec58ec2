// Runs in each web process. WebKit lets a page from elsewhere load a local file when the address,
// as written, matches the view's allowlist; the file loader then decodes the address. Here every
// local load is checked once more on the path the loader will read: a page that is not one of the
// view's own local pages gets exactly the allowed files, regular files only.

#include <sys/stat.h>
#include <webkit2/webkit-web-extension.h>

#include <set>
#include <string>

#include "LocalFileAddress.h"
#include "LocalFileGuardMessages.h"

namespace {

std::set<std::string> allowedFiles;
std::set<std::string> localPages;

void takeState(GVariant* state) {
    if (!state || !g_variant_is_of_type(state, G_VARIANT_TYPE("(asas)"))) return;
    allowedFiles.clear();
    localPages.clear();
    GVariantIter* files = nullptr;
    GVariantIter* pages = nullptr;
    g_variant_get(state, "(asas)", &files, &pages);
    const gchar* path = nullptr;
    while (g_variant_iter_loop(files, "&s", &path)) allowedFiles.insert(path);
    while (g_variant_iter_loop(pages, "&s", &path)) localPages.insert(path);
    g_variant_iter_free(files);
    g_variant_iter_free(pages);
}

bool isLocalAddress(const char* uri) { return g_ascii_strncasecmp(uri, "file:", 5) == 0; }

bool isOwnLocalPage(const char* pageUri) {
    if (!pageUri || !isLocalAddress(pageUri)) return false;
    const auto path = platform::localFilePath(pageUri, true);
    return path && localPages.count(*path) > 0;
}

// The address of the document the main frame shows. The page's own address already names a load
// it has only begun, and keeps naming it when that load stops, while the old document still runs.
std::string shownDocument(WebKitWebPage* page) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
    gchar* url = document ? webkit_dom_document_get_url(document) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    std::string text = url ? url : "";
    g_free(url);
    return text;
}

// The main frame starting to load one of the view's local pages: that page's own file.
bool isLocalPageBeginning(WebKitWebPage* page, const char* uri) {
    const char* pageUri = webkit_web_page_get_uri(page);
    return pageUri && g_strcmp0(pageUri, uri) == 0 && isOwnLocalPage(uri);
}

// A link or folder by the allowed name is refused too. (When the web process's sandbox hides
// the file, the loader's own answer stands.)
bool mayLoad(const char* uri) {
    const auto path = platform::localFilePath(uri, false);
    if (!path || allowedFiles.count(*path) == 0) return false;
    struct stat info {};
    return lstat(path->c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    if (!uri || !isLocalAddress(uri) || isOwnLocalPage(shownDocument(page).c_str()) ||
        isLocalPageBeginning(page, uri) || mayLoad(uri))
        return FALSE;
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(LOCAL_FILE_GUARD_REFUSED, g_variant_new_string(uri)), nullptr, nullptr, nullptr);
    return TRUE;  // cancels the load
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
}

gboolean onMessage(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), LOCAL_FILE_GUARD_STATE) != 0) return FALSE;
    takeState(webkit_user_message_get_parameters(message));
    return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    takeState(const_cast<GVariant*>(data));
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(onMessage), nullptr);
}
