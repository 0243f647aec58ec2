// A small application on the kit that tests drive from outside: it reports
// every handler call on standard output, one line each, draws a picture and a
// rectangle, opens the file dialog on a press inside the browse square, and
// ends on Escape, a closed window or a termination signal.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ofMain.h"

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Pointer over this square shows the pointing hand; a press opens the dialog.
const ofRectangle browse(600, 20, 100, 40);

class SampleApp : public ofBaseApp {
public:
    explicit SampleApp(std::string picture) : picturePath_(std::move(picture)) {}
    ~SampleApp() override { say("destroyed"); }

    void setup() override {
        if (!picturePath_.empty()) picture_.loadImage(picturePath_);
        char cwd[4096];
        say("setup " + ofToString(ofGetWidth()) + "x" + ofToString(ofGetHeight()) + " in " +
            (getcwd(cwd, sizeof cwd) ? cwd : "?"));
    }
    void update() override {}
    void draw() override {
        if (afterDialog_) {
            afterDialog_ = false;
            say(std::string("context after dialog ") +
                (window_ && glfwGetCurrentContext() == window_ ? "current" : "lost"));
        }
        ofBackground(0, 255);
        ofSetColor(255);
        if (picture_.isAllocated()) picture_.draw(10, 10);
        ofSetColor(40, 120, 220);
        ofRect(browse);
        if (!announced_) {
            announced_ = true;
            // The kit draws with its window's context current.
            window_ = glfwGetCurrentContext();
            char line[64];
            std::snprintf(line, sizeof line, "window 0x%lx",
                          static_cast<unsigned long>(window_ ? glfwGetX11Window(window_) : 0));
            say(line);
        }
    }
    void exit() override { say("exit"); }
    void keyPressed(int key) override { say("key " + ofToString(key)); }
    void mouseMoved(int x, int y) override {
        say("moved " + ofToString(x) + " " + ofToString(y));
        if (browse.inside(x, y))
            ofSetCursorShape(ofCursorShape::PointingHand);
        else
            ofSetCursorShape(ofCursorShape::Arrow);
    }
    void mouseDragged(int x, int y, int button) override {
        say("dragged " + ofToString(x) + " " + ofToString(y) + " " + ofToString(button));
    }
    void mousePressed(int x, int y, int button) override {
        say("pressed " + ofToString(x) + " " + ofToString(y) + " " + ofToString(button));
        if (browse.inside(x, y)) {
            ofFileDialogResult result = ofSystemLoadDialog("Select an image");
            say("dialog " + std::string(result.bSuccess ? "ok" : "cancel") + " " + result.getPath() + "|" +
                result.getName());
            afterDialog_ = true;
            if (result.bSuccess) picture_.loadImage(result.getPath());
        }
    }
    void mouseReleased(int x, int y, int button) override {
        say("released " + ofToString(x) + " " + ofToString(y) + " " + ofToString(button));
    }
    void dragEvent(ofDragInfo info) override {
        std::string line = "drop " + ofToString(info.position.x) + " " + ofToString(info.position.y) + " " +
                           ofToString(info.files.size());
        for (const auto& file : info.files) line += " " + file;
        say(line);
        if (info.files.size() == 1) picture_.loadImage(info.files[0]);
    }

private:
    std::string picturePath_;
    ofImage picture_;
    bool announced_ = false;
    GLFWwindow* window_ = nullptr;
    bool afterDialog_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::string picture;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--picture") == 0) picture = argv[i + 1];
    ofSetupOpenGL(800, 600, OF_WINDOW);
    ofRunApp(new SampleApp(picture));
    say("returned");
    return 0;
}
