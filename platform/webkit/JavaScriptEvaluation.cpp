// stringByEvaluatingJavaScriptFromString: synchronous for the caller over WebKit's asynchronous call.

#include <jsc/jsc.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Trace.h"
#include "WebViewImpl.h"

namespace platform {
namespace {

// How long the caller waits for the page's answer.
constexpr double evaluationDeadlineSeconds = 3.0;

// On the heap: the answer may come after the caller has given up.
struct Pending {
    bool done = false;
    std::string result;
};

std::string resultText(JSCValue* value) {
    if (value == nullptr || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return "";
    if (!jsc_value_is_string(value) && !jsc_value_is_number(value) && !jsc_value_is_boolean(value)) return "";
    gchar* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // An exception, or a value WebKit cannot hand over ("Unsupported result type"), gives the empty text.
    (*pending)->result = error ? "" : resultText(value);
    (*pending)->done = true;
    if (error) g_error_free(error);
    if (value) g_object_unref(value);
}

gboolean onDeadline(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

}  // namespace

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    if (traceEnabled()) trace("WebView.stringByEvaluatingJavaScriptFromString " + script);
    auto pending = std::make_shared<Pending>();
    webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, onEvaluated, new std::shared_ptr<Pending>(pending));
    RunLoop::NestedWait nested;
    bool expired = false;
    GMainContext* context = g_main_context_default();
    GSource* deadline = g_timeout_source_new(static_cast<guint>(evaluationDeadlineSeconds * 1000));
    g_source_set_callback(deadline, onDeadline, &expired, nullptr);
    g_source_attach(deadline, context);
    while (!pending->done && !expired) g_main_context_iteration(context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    if (!pending->done) return "";
    return pending->result;
}

}  // namespace platform
