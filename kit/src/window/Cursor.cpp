#include "ofCursor.h"

#include <GLFW/glfw3.h>

#include "window/GlfwWindow.h"

// GLFW's arrow and hand are the X core cursors left_ptr and hand2, which
// every X server can show.
void ofSetCursorShape(ofCursorShape shape) {
    GLFWwindow* window = kit::window::handle();
    if (!window) return;
    static GLFWcursor* arrow = nullptr;
    static GLFWcursor* hand = nullptr;
    const bool pointing = shape == ofCursorShape::PointingHand;
    GLFWcursor*& cursor = pointing ? hand : arrow;
    if (!cursor) cursor = glfwCreateStandardCursor(pointing ? GLFW_HAND_CURSOR : GLFW_ARROW_CURSOR);
    if (cursor) glfwSetCursor(window, cursor);
}
