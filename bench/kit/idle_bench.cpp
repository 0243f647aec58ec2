// Idle frame cost: the kit's loop drawing one 1024x768 picture per frame at its
// 60 fps cap, against a bare GLFW loop drawing the same quad at the same cap.
//   kit-idle-bench kit|bare SECONDS
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ofMain.h"

namespace {

constexpr int kW = 1024, kH = 768;

double clockSeconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<unsigned char> picture() {
    std::vector<unsigned char> px(static_cast<std::size_t>(kW) * kH * 3);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>((i * 7) ^ (i >> 11));
    return px;
}

struct Measure {
    double wall0 = 0, cpu0 = 0;
    unsigned long frames = 0;
    void start() {
        wall0 = clockSeconds(CLOCK_MONOTONIC);
        cpu0 = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        frames = 0;
    }
    double wall() const { return clockSeconds(CLOCK_MONOTONIC) - wall0; }
    void report(const char* mode) const {
        const double w = wall(), cpu = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        std::printf("%-5s frames %lu in %.2f s (%.1f fps), cpu %.3f s = %.1f%% of a core, %.3f ms per frame\n", mode,
                    frames, w, frames / w, cpu, 100 * cpu / w, 1000 * cpu / static_cast<double>(frames));
    }
};

class IdleApp : public ofBaseApp {
public:
    explicit IdleApp(double seconds) : seconds_(seconds) {}
    void setup() override {
        auto px = picture();
        image_.setFromPixels(px.data(), kW, kH, 3);
    }
    void draw() override {
        ofBackground(0, 255);
        ofSetColor(255);
        image_.draw(0, 0);
        if (frame_++ == 30) measure_.start();  // after warming up
        if (frame_ > 30) ++measure_.frames;
        if (frame_ > 30 && measure_.wall() >= seconds_) {
            measure_.report("kit");
            ofExit();
        }
    }

private:
    double seconds_;
    ofImage image_;
    Measure measure_;
    unsigned long frame_ = 0;
};

int bare(double seconds) {
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    GLFWwindow* window = glfwCreateWindow(kW, kH, "", nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    glewInit();
    auto px = picture();
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kW, kH, 0, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    Measure measure;
    unsigned long frame = 0;
    double next = clockSeconds(CLOCK_MONOTONIC);
    const double period = 1.0 / 60;
    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();
        glViewport(0, 0, kW, kH);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kW, kH, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4ub(255, 255, 255, 255);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(kW, 0);
        glTexCoord2f(1, 1);
        glVertex2f(kW, kH);
        glTexCoord2f(0, 1);
        glVertex2f(0, kH);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glfwSwapBuffers(window);
        if (frame++ == 30) measure.start();
        if (frame > 30) ++measure.frames;
        if (frame > 30 && measure.wall() >= seconds) break;
        const double now = clockSeconds(CLOCK_MONOTONIC);
        next += period;
        if (next < now - period) next = now;
        timespec t{static_cast<time_t>(next),
                   static_cast<long>((next - static_cast<double>(static_cast<time_t>(next))) * 1e9)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {}
    }
    measure.report("bare");
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kit-idle-bench kit|bare [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10;
    if (std::strcmp(argv[1], "bare") == 0) return bare(seconds);
    ofSetupOpenGL(kW, kH, OF_WINDOW);
    ofRunApp(new IdleApp(seconds));
    return 0;
}
