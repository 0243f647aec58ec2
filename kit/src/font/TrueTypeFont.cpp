#include "ofTrueTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <vector>

#include "font/Utf8.h"
#include "gl/Renderer.h"
#include "gl/Texture.h"
#include "ofLog.h"
#include "ofUtils.h"

namespace {

int globalDpi = 96;
constexpr int kAtlasWidth = 1024;

}  // namespace

// The open face and its glyphs, packed in rows into one alpha texture.
struct ofTrueTypeFont::Face {
    struct Glyph {
        int left = 0, top = 0, width = 0, height = 0;
        float advance = 0;
        int atlasX = 0, atlasY = 0;
    };

    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int size = 0;
    bool antiAliased = true;
    float lineHeight = 0;

    std::map<std::uint32_t, Glyph> glyphs;
    std::vector<unsigned char> atlas;
    int atlasHeight = 0, rowX = 0, rowY = 0, rowHeight = 0;
    unsigned int texture = 0;
    unsigned long long textureContext = 0;
    bool atlasChanged = true;

    ~Face() {
        if (texture && textureContext == kit::gl::contextGeneration()) kit::gl::deleteTexture(texture);
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    const Glyph& glyph(std::uint32_t cp) {
        auto found = glyphs.find(cp);
        if (found != glyphs.end()) return found->second;
        Glyph g;
        const FT_Int32 flags = FT_LOAD_RENDER | (antiAliased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
        if (FT_Load_Char(face, cp, flags) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bitmap.width);
            g.height = static_cast<int>(bitmap.rows);
            g.advance = static_cast<float>(slot->advance.x) / 64.f;
            if (g.width > 0 && g.height > 0) pack(g, bitmap);
        }
        return glyphs.emplace(cp, g).first->second;
    }

    void pack(Glyph& g, const FT_Bitmap& bitmap) {
        const int w = std::min(g.width, kAtlasWidth - 2);
        if (rowX + w + 1 > kAtlasWidth) {
            rowX = 0;
            rowY += rowHeight + 1;
            rowHeight = 0;
        }
        g.atlasX = rowX;
        g.atlasY = rowY;
        rowX += w + 1;
        rowHeight = std::max(rowHeight, g.height);
        if (rowY + rowHeight > atlasHeight) {
            atlasHeight = std::max(rowY + rowHeight, atlasHeight * 2);
            atlas.resize(static_cast<std::size_t>(kAtlasWidth) * static_cast<std::size_t>(atlasHeight), 0);
        }
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* src = bitmap.buffer + y * bitmap.pitch;
            unsigned char* dst = &atlas[static_cast<std::size_t>(g.atlasY + y) * kAtlasWidth + g.atlasX];
            for (int x = 0; x < w; ++x)
                dst[x] =
                    bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : src[x];
        }
        atlasChanged = true;
    }

    // Calls visit(glyph, left, top) for each glyph of the text, pen from (x, y).
    template <class Visit>
    void layout(const std::string& text, float x, float y, Visit visit) {
        float penX = x, penY = y;
        for (std::uint32_t cp : kit::font::codePoints(text)) {
            if (cp == '\n') {
                penX = x;
                penY += lineHeight;
                continue;
            }
            const Glyph& g = glyph(cp);
            if (g.width > 0 && g.height > 0)
                visit(g, penX + static_cast<float>(g.left), penY - static_cast<float>(g.top));
            penX += g.advance;
        }
    }
};

ofTrueTypeFont::ofTrueTypeFont() = default;
ofTrueTypeFont::~ofTrueTypeFont() = default;

void ofTrueTypeFont::setGlobalDpi(int dpi) { globalDpi = dpi; }

bool ofTrueTypeFont::loadFont(std::string filename, int fontsize, bool antiAliased, bool fullCharacterSet,
                              bool makeContours, float simplifyAmt, int dpi) {
    (void)makeContours;
    (void)simplifyAmt;
    face_.reset();
    if (dpi == 0) dpi = globalDpi;
    if (fontsize <= 0 || dpi <= 0) {
        ofLogError("ofTrueTypeFont") << "loadFont(): invalid size " << fontsize << " at " << dpi << " dpi";
        return false;
    }
    auto face = std::make_unique<Face>();
    face->size = fontsize;
    face->antiAliased = antiAliased;
    const std::string path = ofToDataPath(filename);
    if (FT_Init_FreeType(&face->library) != 0) {
        ofLogError("ofTrueTypeFont") << "loadFont(): couldn't initialise FreeType";
        return false;
    }
    if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0) {
        ofLogError("ofTrueTypeFont") << "loadFont(): couldn't create a face for \"" << filename << "\"";
        return false;
    }
    if (!FT_IS_SCALABLE(face->face) || FT_Set_Char_Size(face->face, fontsize * 64, fontsize * 64,
                                                        static_cast<FT_UInt>(dpi), static_cast<FT_UInt>(dpi)) != 0) {
        ofLogError("ofTrueTypeFont") << "loadFont(): \"" << filename << "\" is not a scalable font";
        return false;
    }
    face->lineHeight = static_cast<float>(face->face->size->metrics.height) / 64.f;
    const std::uint32_t last = fullCharacterSet ? 255 : 126;
    for (std::uint32_t cp = 32; cp <= last; ++cp) face->glyph(cp);
    face_ = std::move(face);
    return true;
}

bool ofTrueTypeFont::isLoaded() const { return face_ != nullptr; }
int ofTrueTypeFont::getSize() const { return face_ ? face_->size : 0; }
float ofTrueTypeFont::getLineHeight() const { return face_ ? face_->lineHeight : 0; }

ofRectangle ofTrueTypeFont::getStringBoundingBox(std::string text, float x, float y) {
    if (!face_) {
        ofLogError("ofTrueTypeFont") << "getStringBoundingBox(): font not loaded";
        return ofRectangle(x, y, 0, 0);
    }
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    face_->layout(text, x, y, [&](const Face::Glyph& g, float left, float top) {
        const float right = left + static_cast<float>(g.width), bottom = top + static_cast<float>(g.height);
        minX = any ? std::min(minX, left) : left;
        minY = any ? std::min(minY, top) : top;
        maxX = any ? std::max(maxX, right) : right;
        maxY = any ? std::max(maxY, bottom) : bottom;
        any = true;
    });
    if (!any) return ofRectangle(x, y, 0, 0);
    return ofRectangle(minX, minY, maxX - minX, maxY - minY);
}

void ofTrueTypeFont::drawString(std::string text, float x, float y) {
    if (!face_) {
        ofLogError("ofTrueTypeFont") << "drawString(): font not loaded";
        return;
    }
    const unsigned long long context = kit::gl::contextGeneration();
    if (!context) return;
    Face& f = *face_;
    // Lay out first: glyphs met for the first time join the atlas before it is uploaded.
    struct Quad {
        float x, y, w, h, s0, t0, s1, t1;
    };
    std::vector<Quad> quads;
    f.layout(text, x, y, [&](const Face::Glyph& g, float left, float top) {
        quads.push_back({left, top, static_cast<float>(g.width), static_cast<float>(g.height),
                         static_cast<float>(g.atlasX), static_cast<float>(g.atlasY),
                         static_cast<float>(g.atlasX + g.width), static_cast<float>(g.atlasY + g.height)});
    });
    if (quads.empty()) return;
    if (f.textureContext != context) {
        f.texture = 0;
        f.atlasChanged = true;
    }
    if (f.atlasChanged) {
        f.texture = kit::gl::uploadAlphaTexture(f.atlas.data(), kAtlasWidth, f.atlasHeight, f.texture);
        f.textureContext = context;
        f.atlasChanged = false;
    }
    const float sw = 1.f / kAtlasWidth, th = 1.f / static_cast<float>(f.atlasHeight);
    for (const Quad& q : quads)
        kit::gl::drawTextureRegion(f.texture, q.x, q.y, q.w, q.h, q.s0 * sw, q.t0 * th, q.s1 * sw, q.t1 * th);
}
