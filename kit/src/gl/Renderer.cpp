#include "gl/Renderer.h"

#include <GL/glew.h>

namespace kit::gl {

namespace {

Style style;
unsigned long long generation = 0;
unsigned long long nextGeneration = 1;

}  // namespace

void contextReady() {
    generation = nextGeneration++;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    applyStyle();
}

void contextLost() { generation = 0; }

unsigned long long contextGeneration() { return generation; }

void beginFrame(int width, int height) {
    if (!generation) return;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    applyStyle();
}

Style& currentStyle() { return style; }

void applyStyle() {
    if (!generation) return;
    glColor4ub(style.colour.r, style.colour.g, style.colour.b, style.colour.a);
    if (style.blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    glPolygonMode(GL_FRONT_AND_BACK, style.fill ? GL_FILL : GL_LINE);
}

void clear(const Colour& colour) {
    if (!generation) return;
    glClearColor(colour.r / 255.f, colour.g / 255.f, colour.b / 255.f, colour.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void fillRect(float x, float y, float w, float h) {
    if (!generation) return;
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
}

}  // namespace kit::gl
