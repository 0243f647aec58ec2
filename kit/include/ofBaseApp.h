#pragma once

#include "ofBaseSoundInput.h"
#include "ofBaseSoundOutput.h"
#include "ofEvents.h"

// The application object the kit drives: setup once, then per frame the input
// handlers, update and draw. Every handler is empty unless overridden. The sound interfaces
// come first in its make-up, input before output, and stay unused.
class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
public:
    ofBaseApp() {}
    ~ofBaseApp() override {}

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int w, int h) {
        (void)w;
        (void)h;
    }

    virtual void keyPressed(int key) { (void)key; }
    virtual void keyReleased(int key) { (void)key; }

    virtual void mouseMoved(int x, int y) {
        (void)x;
        (void)y;
    }
    virtual void mouseDragged(int x, int y, int button) {
        (void)x;
        (void)y;
        (void)button;
    }
    virtual void mousePressed(int x, int y, int button) {
        (void)x;
        (void)y;
        (void)button;
    }
    virtual void mouseReleased(int x, int y, int button) {
        (void)x;
        (void)y;
        (void)button;
    }
    virtual void mouseScrolled(float x, float y) {
        (void)x;
        (void)y;
    }

    virtual void dragEvent(ofDragInfo dragInfo) { (void)dragInfo; }
    virtual void gotMessage(ofMessage msg) { (void)msg; }

    virtual void windowEntry(int state) { (void)state; }

    // Forwarding operations: the kit's event records to the handlers above.
    // Positions arrive as float and reach the handlers truncated to int.
    virtual void setup(ofEventArgs& args) {
        (void)args;
        setup();
    }
    virtual void update(ofEventArgs& args) {
        (void)args;
        update();
    }
    virtual void draw(ofEventArgs& args) {
        (void)args;
        draw();
    }
    virtual void exit(ofEventArgs& args) {
        (void)args;
        exit();
    }
    virtual void windowResized(ofResizeEventArgs& resize) { windowResized(resize.width, resize.height); }
    virtual void keyPressed(ofKeyEventArgs& key) { keyPressed(key.key); }
    virtual void keyReleased(ofKeyEventArgs& key) { keyReleased(key.key); }
    virtual void mouseMoved(ofMouseEventArgs& mouse) {
        mouseX = static_cast<int>(mouse.x);
        mouseY = static_cast<int>(mouse.y);
        mouseMoved(mouseX, mouseY);
    }
    virtual void mouseDragged(ofMouseEventArgs& mouse) {
        mouseX = static_cast<int>(mouse.x);
        mouseY = static_cast<int>(mouse.y);
        mouseDragged(mouseX, mouseY, mouse.button);
    }
    virtual void mousePressed(ofMouseEventArgs& mouse) {
        mouseX = static_cast<int>(mouse.x);
        mouseY = static_cast<int>(mouse.y);
        mousePressed(mouseX, mouseY, mouse.button);
    }
    virtual void mouseReleased(ofMouseEventArgs& mouse) {
        mouseX = static_cast<int>(mouse.x);
        mouseY = static_cast<int>(mouse.y);
        mouseReleased(mouseX, mouseY, mouse.button);
    }
    virtual void mouseScrolled(ofMouseEventArgs& mouse) { mouseScrolled(mouse.scrollX, mouse.scrollY); }
    virtual void windowEntry(ofEntryEventArgs& entry) { windowEntry(entry.state); }
    virtual void dragged(ofDragInfo& drag) { dragEvent(drag); }
    virtual void messageReceived(ofMessage& message) { gotMessage(message); }

    int mouseX = 0, mouseY = 0;
};
