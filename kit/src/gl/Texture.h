#pragma once

class ofPixels;

namespace kit::gl {

// Uploads the pixels into texture (made when 0); returns the texture.
unsigned int uploadTexture(const ofPixels& pixels, unsigned int texture);
void deleteTexture(unsigned int texture);

// The whole texture on the quad x, y, w, h, tinted by the current colour.
void drawTexture(unsigned int texture, float x, float y, float w, float h);

// An alpha-only texture of w by h (one byte per texel), for glyph atlases.
unsigned int uploadAlphaTexture(const unsigned char* texels, int width, int height, unsigned int texture);
// Part of a texture: texture coordinates s0,t0 to s1,t1 on the quad.
void drawTextureRegion(unsigned int texture, float x, float y, float w, float h, float s0, float t0, float s1,
                       float t1);

}  // namespace kit::gl
