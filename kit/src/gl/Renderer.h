#pragma once

// The kit's fixed-function OpenGL renderer: drawing state and primitives. It
// knows nothing of the window; the window backend tells it when a context is
// ready and how big the surface is.
namespace kit::gl {

struct Colour {
    unsigned char r = 255, g = 255, b = 255, a = 255;
};

struct Style {
    Colour colour;
    bool fill = true;
    bool blending = true;
};

// Called once the context is current: sets up blending and the state below.
void contextReady();
// Called before the context goes away; textures made in it are then forgotten.
void contextLost();
// Nonzero while a context is ready; changes with every new context.
unsigned long long contextGeneration();

// Per frame: viewport and projection for a surface of w by h, y downward.
void beginFrame(int width, int height);

Style& currentStyle();
void applyStyle();

void clear(const Colour& colour);
void fillRect(float x, float y, float w, float h);

}  // namespace kit::gl
