#include "Cursor.h"

#include <GLFW/glfw3.h>

#include "GlfwWindow.h"

namespace platform::cursor {

namespace {

// GLFW's arrow and hand are the X core cursors left_ptr and hand2, which
// every X server can show.
void setShape(int shape) {
    GLFWwindow* window = kit::window::handle();
    if (!window) return;
    static GLFWcursor* arrow = nullptr;
    static GLFWcursor* hand = nullptr;
    GLFWcursor*& cursor = shape == GLFW_HAND_CURSOR ? hand : arrow;
    if (!cursor) cursor = glfwCreateStandardCursor(shape);
    if (cursor) glfwSetCursor(window, cursor);
}

}  // namespace

void setArrow() { setShape(GLFW_ARROW_CURSOR); }
void setPointingHand() { setShape(GLFW_HAND_CURSOR); }

}  // namespace platform::cursor
