#include "app/EventDispatch.h"

#include <GLFW/glfw3.h>

#include "ofAppRunner.h"
#include "ofBaseApp.h"

namespace kit::app {

namespace {

int kitButton(int glfwButton) {
    switch (glfwButton) {
        case GLFW_MOUSE_BUTTON_LEFT:
            return OF_MOUSE_BUTTON_LEFT;
        case GLFW_MOUSE_BUTTON_MIDDLE:
            return OF_MOUSE_BUTTON_MIDDLE;
        case GLFW_MOUSE_BUTTON_RIGHT:
            return OF_MOUSE_BUTTON_RIGHT;
        default:
            return glfwButton;
    }
}

ofMouseEventArgs mouseArgs(ofMouseEventArgs::Type type, int x, int y, int button) {
    ofMouseEventArgs args;
    args.type = type;
    args.x = static_cast<float>(x);
    args.y = static_cast<float>(y);
    args.button = button;
    return args;
}

}  // namespace

int kitKey(int key, int mods) {
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return shift ? key : key - GLFW_KEY_A + 'a';
    if (key >= GLFW_KEY_SPACE && key <= GLFW_KEY_GRAVE_ACCENT) return key;
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return OF_KEY_F1 + (key - GLFW_KEY_F1);
    switch (key) {
        case GLFW_KEY_ESCAPE:
            return OF_KEY_ESC;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER:
            return OF_KEY_RETURN;
        case GLFW_KEY_TAB:
            return OF_KEY_TAB;
        case GLFW_KEY_BACKSPACE:
            return OF_KEY_BACKSPACE;
        case GLFW_KEY_DELETE:
            return OF_KEY_DEL;
        case GLFW_KEY_LEFT:
            return OF_KEY_LEFT;
        case GLFW_KEY_RIGHT:
            return OF_KEY_RIGHT;
        case GLFW_KEY_UP:
            return OF_KEY_UP;
        case GLFW_KEY_DOWN:
            return OF_KEY_DOWN;
        case GLFW_KEY_PAGE_UP:
            return OF_KEY_PAGE_UP;
        case GLFW_KEY_PAGE_DOWN:
            return OF_KEY_PAGE_DOWN;
        case GLFW_KEY_HOME:
            return OF_KEY_HOME;
        case GLFW_KEY_END:
            return OF_KEY_END;
        case GLFW_KEY_INSERT:
            return OF_KEY_INSERT;
        case GLFW_KEY_LEFT_SHIFT:
        case GLFW_KEY_RIGHT_SHIFT:
            return OF_KEY_SHIFT;
        case GLFW_KEY_LEFT_CONTROL:
        case GLFW_KEY_RIGHT_CONTROL:
            return OF_KEY_CONTROL;
        case GLFW_KEY_LEFT_ALT:
        case GLFW_KEY_RIGHT_ALT:
            return OF_KEY_ALT;
        case GLFW_KEY_LEFT_SUPER:
        case GLFW_KEY_RIGHT_SUPER:
            return OF_KEY_SUPER;
        default:
            return -1;
    }
}

void EventDispatch::reset() {
    heldButtons_ = 0;
    lastButton_ = 0;
}

void EventDispatch::dispatch(ofBaseApp& app, const std::vector<window::InputEvent>& events) {
    using window::InputEvent;
    for (const InputEvent& e : events) {
        switch (e.kind) {
            case InputEvent::Motion: {
                x_ = e.x;
                y_ = e.y;
                // Motion while a button is held is a drag.
                auto args =
                    mouseArgs(heldButtons_ ? ofMouseEventArgs::Dragged : ofMouseEventArgs::Moved, x_, y_, lastButton_);
                if (heldButtons_)
                    app.mouseDragged(args);
                else
                    app.mouseMoved(args);
                break;
            }
            case InputEvent::Button: {
                const int button = kitButton(e.button);
                const unsigned bit = e.button >= 0 && e.button < 32 ? 1u << e.button : 0u;
                // A press carries no position: it comes at the last motion.
                if (e.action == GLFW_PRESS) {
                    heldButtons_ |= bit;
                    lastButton_ = button;
                    auto args = mouseArgs(ofMouseEventArgs::Pressed, x_, y_, button);
                    app.mousePressed(args);
                } else if (e.action == GLFW_RELEASE) {
                    heldButtons_ &= ~bit;
                    auto args = mouseArgs(ofMouseEventArgs::Released, x_, y_, button);
                    app.mouseReleased(args);
                }
                break;
            }
            case InputEvent::Key: {
                ofKeyEventArgs args;
                args.key = kitKey(e.key, e.mods);
                if (args.key < 0) break;
                if (e.action == GLFW_RELEASE) {
                    args.type = ofKeyEventArgs::Released;
                    app.keyReleased(args);
                } else {
                    args.type = ofKeyEventArgs::Pressed;
                    app.keyPressed(args);
                    if (args.key == OF_KEY_ESC && e.action == GLFW_PRESS && ofGetEscapeQuitsApp()) ofExit();
                }
                break;
            }
            case InputEvent::Scroll: {
                auto args = mouseArgs(ofMouseEventArgs::Scrolled, x_, y_, 0);
                args.scrollX = static_cast<float>(e.scrollX);
                args.scrollY = static_cast<float>(e.scrollY);
                app.mouseScrolled(args);
                break;
            }
            case InputEvent::Enter: {
                ofEntryEventArgs args;
                args.state = e.entered ? 1 : 0;
                app.windowEntry(args);
                break;
            }
            case InputEvent::Resize: {
                ofResizeEventArgs args;
                args.width = e.width;
                args.height = e.height;
                app.windowResized(args);
                break;
            }
            case InputEvent::Drop: {
                // The window system reported a motion to the drop point just
                // before; the pointer itself may be elsewhere by now.
                ofDragInfo info;
                info.files = e.files;
                info.position = ofVec3f(static_cast<float>(x_), static_cast<float>(y_), 0);
                app.dragged(info);
                break;
            }
        }
    }
}

}  // namespace kit::app
