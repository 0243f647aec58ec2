#pragma once

#include "ofBaseApp.h"
#include "ofWindow.h"

// Opens the application's one window: an OpenGL 2.1 context, empty title.
void ofSetupOpenGL(int w, int h, ofWindowMode screenMode);

// Takes ownership of app and drives it until the window is to close (closed,
// Escape, or SIGTERM/SIGQUIT/SIGINT/SIGHUP, or SIGABRT from another process),
// then returns 0. At process exit the kit calls app->exit() and deletes app,
// once. A SIGABRT the process raised itself (abort()) is left to the SIGABRT
// handler installed before ofRunApp, such as a crash reporter's.
int ofRunApp(ofBaseApp* app);

ofBaseApp* ofGetAppPtr();

// Marks the window to close; the loop ends before the next frame.
void ofExit();
