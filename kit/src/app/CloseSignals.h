#pragma once

namespace kit::app {

// SIGTERM, SIGQUIT, SIGINT, SIGHUP and a SIGABRT sent by another process ask the
// window to close. A SIGABRT the process raised itself (abort(), a failed
// assertion, an uncaught exception) is a crash instead: it goes on to whatever
// handled SIGABRT before the kit (a crash reporter, or the default action).
void installCloseSignals();

bool closeRequested();
void requestClose();
void clearCloseRequest();

}  // namespace kit::app
