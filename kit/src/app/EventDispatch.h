#pragma once

#include <vector>

#include "window/GlfwWindow.h"

class ofBaseApp;

namespace kit::app {

// Hands one poll's events to the application, keeping the pointer position
// and the held buttons between polls.
class EventDispatch {
public:
    void dispatch(ofBaseApp& app, const std::vector<window::InputEvent>& events);
    void reset();

    int pointerX() const { return x_; }
    int pointerY() const { return y_; }

private:
    int x_ = 0, y_ = 0;
    unsigned heldButtons_ = 0;
    int lastButton_ = 0;
};

// The kit's key code for a window-system key, or -1 when it has none.
int kitKey(int glfwKey, int mods);

}  // namespace kit::app
