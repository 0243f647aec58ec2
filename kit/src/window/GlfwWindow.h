#pragma once

#include <string>
#include <vector>

struct GLFWwindow;

// The kit's window backend over GLFW: one window, its GL context, and its
// input gathered as a list of events per poll.
namespace kit::window {

struct InputEvent {
    enum Kind { Motion, Button, Key, Scroll, Enter, Resize, Drop };
    Kind kind = Motion;
    int x = 0, y = 0;            // Motion: position in drawing coordinates, truncated
    int button = 0, action = 0;  // Button, Key (action: GLFW press/release/repeat)
    int key = 0, mods = 0;       // Key
    double scrollX = 0, scrollY = 0;
    int width = 0, height = 0;       // Resize
    bool entered = false;            // Enter
    std::vector<std::string> files;  // Drop
};

bool open(int width, int height, bool fullscreen);
bool isOpen();
GLFWwindow* handle();

// Takes the window system's pending events, in the order they came.
std::vector<InputEvent> poll();
void swapBuffers();

bool shouldClose();
void setShouldClose(bool close);

void surfaceSize(int& width, int& height);
void windowSize(int& width, int& height);
void setTitle(const char* title);

// After something else took the context or the focus (a dialog).
void makeCurrent();
void raiseAndFocus();

void destroy();

}  // namespace kit::window
