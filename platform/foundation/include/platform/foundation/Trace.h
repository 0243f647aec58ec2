#pragma once

#include <functional>
#include <string>

namespace platform {

// Test instrumentation: the platform reports the calls whose order tests of the system check.
// Without an observer a trace costs one atomic load.
//
// Events (arguments after one blank):
//   "NotificationCenter.addObserver <name>"
//   "NotificationCenter.removeObserver"
//   "NotificationCenter.post <name>"
//   "Timer.schedule <interval> repeats=<0|1>"        interval printed with %g: "1", "0.0333333"
//   "Timer.invalidate"
//   "WebView.init <x>,<y> <width>x<height>"          (%g for each number)
//   "WebView.setFrameLoadDelegate"
//   "WebView.setDrawsBackground <0|1>"
//   "WebPreferences.setWebGLEnabled <0|1>"
//   "WebFrame.loadRequest <url> cachePolicy=<n> timeout=<seconds>"
//                                                     the request's absoluteString, its cache
//                                                     policy and its time-out (%g)
//   "WebView.stringByEvaluatingJavaScriptFromString <script>"
//   "WebView.didCreateJavaScriptContext <main|child>"
//   "WebView.didFinishLoadForFrame <main|child>"
//   "WebView.didFailLoadWithError <main|child>"
//   "WebView.loadFailedBeforeCommit <url>"            a failure no delegate hears of
//   "WebView.timeout <url>"                            the request's time-out stopped the load
//   "WebView.webProcessTerminated"
//   "ScreenSaverView.initWithFrame <x>,<y> <width>x<height> preview=<0|1>"
//   "ScreenSaverView.addSubview"
//   "ScreenSaverView.startAnimation"
//   "ScreenSaverView.stopAnimation"
//   "ScreenSaverView.animateOneFrame"                 the base timer's call, before the override runs
void trace(const std::string& event);
bool traceEnabled();

// One observer per process; an empty function removes it. Called on the tracing thread.
void setTraceObserver(std::function<void(const std::string&)> observer);

}  // namespace platform
