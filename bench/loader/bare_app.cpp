// The kit's bare loop: a 1024x768 window whose application object does nothing or, given a
// picture, only draws that picture each frame (as the loader draws its background).
#include "ofMain.h"

namespace {

class PictureApp : public ofBaseApp {
public:
    explicit PictureApp(std::string path) : path_(std::move(path)) {}
    void setup() override { picture_.loadImage(path_); }
    void draw() override {
        ofBackground(0, 255);
        ofSetColor(255);
        picture_.draw(0, 0);
    }

private:
    std::string path_;
    ofImage picture_;
};

}  // namespace

int main(int argc, char** argv) {
    ofSetupOpenGL(1024, 768, OF_WINDOW);
    if (argc > 1) {
        ofRunApp(new PictureApp(argv[1]));
    } else {
        ofRunApp(new ofBaseApp());
    }
    return 0;
}
