// Per-frame delegate calls. WebKitGTK reports loads of the main frame only, so a user script
// in every frame reports each new script context and each child frame's load event. It runs in
// a script world of its own with its own message handler: the page can neither see nor break it.

#include <jsc/jsc.h>

#include "platform/foundation/Trace.h"
#include "WebViewImpl.h"

namespace platform {
namespace {

const char* const worldName = "platform-frame-events";
const char* const handlerName = "platformFrameEvent";

const char* const frameEventScript = R"JS(
(function () {
  var handler = window.webkit.messageHandlers.platformFrameEvent;
  var isMain = window === window.top;
  function post(kind) {
    try {
      handler.postMessage([kind, isMain, String(window.name || ''), String(location.href)]);
    } catch (e) {}
  }
  post('context');
  if (!isMain)
    window.addEventListener('load', function () { post('load'); });
})();
)JS";

// The message arrives as a value of the handler's own context: its items are read as they are.
std::string item(JSCValue* array, guint index) {
    JSCValue* member = jsc_value_object_get_property_at_index(array, index);
    std::string out;
    if (member && jsc_value_is_string(member)) {
        gchar* text = jsc_value_to_string(member);
        out = text ? text : "";
        g_free(text);
    }
    if (member) g_object_unref(member);
    return out;
}

bool flag(JSCValue* array, guint index) {
    JSCValue* member = jsc_value_object_get_property_at_index(array, index);
    const bool value = member && jsc_value_is_boolean(member) && jsc_value_to_boolean(member);
    if (member) g_object_unref(member);
    return value;
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_array(value)) return;
    static_cast<WebView::Impl*>(data)->onFrameEvent(item(value, 0), flag(value, 1), item(value, 2), item(value, 3));
}

}  // namespace

void WebView::Impl::installFrameEvents() {
    WebKitUserScript* script =
        webkit_user_script_new_for_world(frameEventScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, worldName, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager, script);
    webkit_user_script_unref(script);
    const std::string signal = std::string("script-message-received::") + handlerName;
    g_signal_connect(contentManager, signal.c_str(), G_CALLBACK(onScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_in_world(contentManager, handlerName, worldName);
}

void WebView::Impl::onFrameEvent(const std::string& kind, bool isMain, const std::string& name,
                                 const std::string& url) {
    if (substituted) return;  // WebKit's stand-in page for a refused request is no page of ours
    const char* which = isMain ? "main" : "child";
    const bool isContext = kind == "context";
    // The main frame's finished load comes from load-changed.
    if (!isContext && !(kind == "load" && !isMain)) return;
    const std::string event =
        std::string(isContext ? "WebView.didCreateJavaScriptContext " : "WebView.didFinishLoadForFrame ") + which;
    callDelegate(event, [this, isContext, isMain, name, url](FrameLoadDelegate& delegate, WebView& webView) {
        WebFrame child(&webView, false, isMain ? "" : name, url);
        WebFrame& frame = isMain ? *mainFrame : child;
        if (isContext) {
            JavaScriptContext scriptContext;
            delegate.didCreateJavaScriptContext(webView, scriptContext, frame);
        } else {
            delegate.didFinishLoadForFrame(webView, frame);
        }
    });
}

}  // namespace platform
