#include "window/GlfwWindow.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cmath>

#include "gl/Renderer.h"
#include "ofLog.h"

namespace kit::window {

namespace {

GLFWwindow* window = nullptr;
std::vector<InputEvent> queue;

void push(InputEvent event) { queue.push_back(std::move(event)); }

// Whole-number factor between window and drawing coordinates (1 on ordinary displays).
int pixelScale() {
    int ww = 0, wh = 0, fw = 0, fh = 0;
    glfwGetWindowSize(window, &ww, &wh);
    glfwGetFramebufferSize(window, &fw, &fh);
    return ww > 0 && fw >= ww ? fw / ww : 1;
}

void onCursor(GLFWwindow*, double x, double y) {
    InputEvent e;
    e.kind = InputEvent::Motion;
    const int scale = pixelScale();
    e.x = static_cast<int>(std::trunc(x * scale));
    e.y = static_cast<int>(std::trunc(y * scale));
    push(std::move(e));
}

void onButton(GLFWwindow*, int button, int action, int mods) {
    InputEvent e;
    e.kind = InputEvent::Button;
    e.button = button;
    e.action = action;
    e.mods = mods;
    push(std::move(e));
}

void onKey(GLFWwindow*, int key, int, int action, int mods) {
    InputEvent e;
    e.kind = InputEvent::Key;
    e.key = key;
    e.action = action;
    e.mods = mods;
    push(std::move(e));
}

void onScroll(GLFWwindow*, double x, double y) {
    InputEvent e;
    e.kind = InputEvent::Scroll;
    e.scrollX = x;
    e.scrollY = y;
    push(std::move(e));
}

void onEnter(GLFWwindow*, int entered) {
    InputEvent e;
    e.kind = InputEvent::Enter;
    e.entered = entered != 0;
    push(std::move(e));
}

void onResize(GLFWwindow*, int width, int height) {
    InputEvent e;
    e.kind = InputEvent::Resize;
    e.width = width;
    e.height = height;
    push(std::move(e));
}

void onDrop(GLFWwindow*, int count, const char** paths) {
    InputEvent e;
    e.kind = InputEvent::Drop;
    for (int i = 0; i < count; ++i) e.files.emplace_back(paths[i]);
    push(std::move(e));
}

void onError(int code, const char* text) { ofLogError("ofAppGLFWWindow") << "GLFW error " << code << ": " << text; }

}  // namespace

bool open(int width, int height, bool fullscreen) {
    if (window) return true;
    glfwSetErrorCallback(onError);
    if (!glfwInit()) {
        ofLogError("ofAppGLFWWindow") << "couldn't initialise the window system";
        return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    if (monitor) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        width = mode->width;
        height = mode->height;
    }
    window = glfwCreateWindow(width, height, "", monitor, nullptr);
    if (!window) {
        ofLogError("ofAppGLFWWindow") << "couldn't open a " << width << "x" << height << " window with OpenGL 2.1";
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(window);
    // The kit caps its frame rate itself; vertical sync is not available everywhere.
    glfwSwapInterval(0);
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        ofLogError("ofAppGLFWWindow") << "couldn't load OpenGL entry points: "
                                      << reinterpret_cast<const char*>(glewGetErrorString(glew));
    }
    glfwSetCursorPosCallback(window, onCursor);
    glfwSetMouseButtonCallback(window, onButton);
    glfwSetKeyCallback(window, onKey);
    glfwSetScrollCallback(window, onScroll);
    glfwSetCursorEnterCallback(window, onEnter);
    glfwSetFramebufferSizeCallback(window, onResize);
    glfwSetDropCallback(window, onDrop);
    kit::gl::contextReady();
    return true;
}

bool isOpen() { return window != nullptr; }
GLFWwindow* handle() { return window; }

std::vector<InputEvent> poll() {
    queue.clear();
    if (window) glfwPollEvents();
    return std::move(queue);
}

void swapBuffers() {
    if (window) glfwSwapBuffers(window);
}

bool shouldClose() { return !window || glfwWindowShouldClose(window); }

void setShouldClose(bool close) {
    if (window) glfwSetWindowShouldClose(window, close ? GLFW_TRUE : GLFW_FALSE);
}

void surfaceSize(int& width, int& height) {
    width = height = 0;
    if (window) glfwGetFramebufferSize(window, &width, &height);
}

void windowSize(int& width, int& height) {
    width = height = 0;
    if (window) glfwGetWindowSize(window, &width, &height);
}

void setTitle(const char* title) {
    if (window) glfwSetWindowTitle(window, title ? title : "");
}

void makeCurrent() {
    if (window) glfwMakeContextCurrent(window);
}

void raiseAndFocus() {
    if (!window) return;
    // Without a window manager GLFW raises the window and gives it the focus itself.
    glfwShowWindow(window);
    glfwFocusWindow(window);
}

void destroy() {
    if (!window) return;
    kit::gl::contextLost();
    glfwDestroyWindow(window);
    window = nullptr;
    glfwTerminate();
}

}  // namespace kit::window
