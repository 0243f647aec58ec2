#include "gl/Texture.h"

#include <GL/glew.h>

#include "gl/Renderer.h"
#include "ofImage.h"

namespace kit::gl {

namespace {

unsigned int prepare(unsigned int texture) {
    GLuint id = texture;
    if (!id) glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace

unsigned int uploadTexture(const ofPixels& pixels, unsigned int texture) {
    if (!contextGeneration() || !pixels.isAllocated()) return texture;
    const unsigned int id = prepare(texture);
    const GLenum format = pixels.getNumChannels() == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), pixels.getWidth(), pixels.getHeight(), 0, format,
                 GL_UNSIGNED_BYTE, pixels.getPixels());
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

unsigned int uploadAlphaTexture(const unsigned char* texels, int width, int height, unsigned int texture) {
    if (!contextGeneration()) return texture;
    const unsigned int id = prepare(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

void deleteTexture(unsigned int texture) {
    if (!texture || !contextGeneration()) return;
    GLuint id = texture;
    glDeleteTextures(1, &id);
}

void drawTextureRegion(unsigned int texture, float x, float y, float w, float h, float s0, float t0, float s1,
                       float t1) {
    if (!texture || !contextGeneration()) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x, y);
    glTexCoord2f(s1, t0);
    glVertex2f(x + w, y);
    glTexCoord2f(s1, t1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(s0, t1);
    glVertex2f(x, y + h);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void drawTexture(unsigned int texture, float x, float y, float w, float h) {
    drawTextureRegion(texture, x, y, w, h, 0, 0, 1, 1);
}

}  // namespace kit::gl
