#pragma once

#include <string>
#include <vector>

#include "ofVec3f.h"

// Event records that the kit hands to ofBaseApp's forwarding operations.
class ofEventArgs {};

class ofResizeEventArgs : public ofEventArgs {
public:
    int width = 0, height = 0;
};

class ofKeyEventArgs : public ofEventArgs {
public:
    enum Type { Pressed, Released };
    Type type = Pressed;
    int key = 0;
};

class ofMouseEventArgs : public ofEventArgs {
public:
    enum Type { Pressed, Moved, Released, Dragged, Scrolled };
    Type type = Moved;
    float x = 0, y = 0;
    int button = 0;
    float scrollX = 0, scrollY = 0;
};

class ofEntryEventArgs : public ofEventArgs {
public:
    int state = 0;
};

// Files dropped on the window and the point where the pointer let go.
class ofDragInfo {
public:
    std::vector<std::string> files;
    ofVec3f position;
};

class ofMessage : public ofEventArgs {
public:
    ofMessage() = default;
    explicit ofMessage(const std::string& text) : message(text) {}
    std::string message;
};

// Key codes for keys without a character of their own.
enum {
    OF_KEY_BACKSPACE = 8,
    OF_KEY_TAB = 9,
    OF_KEY_RETURN = 13,
    OF_KEY_ESC = 27,
    OF_KEY_DEL = 127,
    OF_KEY_F1 = 0x0101,
    OF_KEY_LEFT = 0x0164,
    OF_KEY_UP = 0x0165,
    OF_KEY_RIGHT = 0x0166,
    OF_KEY_DOWN = 0x0167,
    OF_KEY_PAGE_UP = 0x0168,
    OF_KEY_PAGE_DOWN = 0x0169,
    OF_KEY_HOME = 0x016A,
    OF_KEY_END = 0x016B,
    OF_KEY_INSERT = 0x016C,
    OF_KEY_SHIFT = 0x0200,
    OF_KEY_CONTROL = 0x0400,
    OF_KEY_ALT = 0x0800,
    OF_KEY_SUPER = 0x1000
};

enum { OF_MOUSE_BUTTON_LEFT = 0, OF_MOUSE_BUTTON_MIDDLE = 1, OF_MOUSE_BUTTON_RIGHT = 2 };
