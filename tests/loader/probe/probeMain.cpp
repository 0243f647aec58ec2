// The loader's application object with a report line on standard error after each handler, so
// that tests see its state (hover flag, drop position, logo size) and know when an event has
// been handled. Standard output stays exactly the loader's.
#include <iostream>
#include <sstream>
#include <type_traits>

#include "ofApp.h"

// The application object takes the kit's sound interfaces with its base and leaves them as they are.
static_assert(std::is_base_of_v<ofBaseSoundInput, ofApp> && std::is_base_of_v<ofBaseSoundOutput, ofApp>);
static_assert(std::is_same_v<decltype(&ofApp::audioReceived), void (ofBaseSoundInput::*)(float*, int, int)>);
static_assert(std::is_same_v<decltype(&ofApp::audioRequested), void (ofBaseSoundOutput::*)(float*, int, int)>);

namespace {

void report(const std::string& line) { std::cerr << "probe: " << line << std::endl; }

std::string logoSize(const logoImage* logo) {
    std::ostringstream text;
    text << "logo " << logo->image.getWidth() << "x" << logo->image.getHeight();
    return text.str();
}

class ProbeApp : public ofApp {
public:
    ~ProbeApp() override { report("destroyed"); }

    void setup() override {
        ofApp::setup();
        report("setup " + logoSize(logo));
    }
    void mouseMoved(int x, int y) override {
        ofApp::mouseMoved(x, y);
        report("moved " + std::to_string(x) + " " + std::to_string(y) + " hovered " + std::to_string(logo->isHovered));
    }
    void mouseDragged(int x, int y, int button) override {
        ofApp::mouseDragged(x, y, button);
        report("dragged " + std::to_string(x) + " " + std::to_string(y));
    }
    void mousePressed(int x, int y, int button) override {
        ofApp::mousePressed(x, y, button);
        report("pressed " + std::to_string(x) + " " + std::to_string(y) + " button " + std::to_string(button) + " " +
               logoSize(logo));
    }
    void mouseReleased(int x, int y, int button) override {
        ofApp::mouseReleased(x, y, button);
        report("released " + std::to_string(x) + " " + std::to_string(y));
    }
    void dragEvent(ofDragInfo dragInfo) override {
        const size_t files = dragInfo.files.size();
        ofApp::dragEvent(dragInfo);
        std::ostringstream text;
        text << "drop files " << files << " dropPosition " << dropPosition.x << " " << dropPosition.y << " "
             << logoSize(logo);
        report(text.str());
    }
};

}  // namespace

int main() {
    ofSetupOpenGL(1024, 768, OF_WINDOW);
    ofRunApp(new ProbeApp());
    return 0;
}
