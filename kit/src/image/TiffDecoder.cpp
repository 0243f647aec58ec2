#include "image/TiffDecoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "image/DecodeBudget.h"
#include "ofLog.h"

namespace kit::image {

namespace {

// libtiff's errors while this thread decodes, and its warnings that a part lies beyond the file's
// end (it would drop such a colour map and read the picture as grey).
thread_local unsigned complaints = 0;

// libtiff would write its warnings and errors straight to stderr, dozens for every TIFF that
// FreeImage writes (it asks for tags that libtiff does not know). They are detail: a file that
// fails gets the kit's own error line.
void forward(const char* module, const char* format, va_list args) {
    if (ofGetLogLevel() > OF_LOG_VERBOSE) return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    ofLogVerbose("libtiff") << (module ? module : "") << (module ? ": " : "") << text;
}

void onError(const char* module, const char* format, va_list args) {
    ++complaints;
    forward(module, format, args);
}

void onWarning(const char* module, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    // A colour map that libtiff ignores for its size leaves the picture to be read as grey.
    if (std::strstr(format, "IO error") || std::strstr(text, "\"ColorMap\"; tag ignored")) ++complaints;
    forward(module, format, args);
}

// The photometric interpretation that the first directory of the file names. libtiff reads a
// palette picture without its colour map as grey, and says nothing.
std::optional<std::uint16_t> storedPhotometric(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[16];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    const bool big = head[0] == 'M';
    auto number = [big](const unsigned char* p, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | p[big ? i : bytes - 1 - i];
        return v;
    };
    const bool bigTiff = number(head + 2, 2) == 43;
    const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12;
    in.seekg(static_cast<std::streamoff>(bigTiff ? number(head + 8, 8) : number(head + 4, 4)));
    unsigned char count[8];
    if (!in.read(reinterpret_cast<char*>(count), countBytes)) return std::nullopt;
    for (std::uint64_t left = number(count, countBytes); left > 0 && left < 1u << 16; --left) {
        unsigned char entry[20];
        if (!in.read(reinterpret_cast<char*>(entry), entryBytes)) return std::nullopt;
        if (number(entry, 2) == TIFFTAG_PHOTOMETRIC)
            return static_cast<std::uint16_t>(number(entry + (bigTiff ? 12 : 8), 2));
    }
    return std::nullopt;
}

struct Closer {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

bool hasAlpha(TIFF* tif) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds)) return false;
    for (std::uint16_t i = 0; i < count; ++i)
        if (kinds[i] == EXTRASAMPLE_ASSOCALPHA || kinds[i] == EXTRASAMPLE_UNASSALPHA) return true;
    return false;
}

}  // namespace

void routeLibtiffMessages() {
    TIFFSetWarningHandler(onWarning);
    TIFFSetErrorHandler(onError);
}

bool decodeTiff(const std::string& path, ofPixels& out, std::string& reason) {
    const unsigned before = complaints;
    // "m": read, not mapped, so that a huge file costs no address space.
    std::unique_ptr<TIFF, Closer> tif(TIFFOpen(path.c_str(), "rm"));
    if (!tif || complaints != before) return false;
    std::uint32_t width = 0, height = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        return false;
    if (width == 0 || height == 0) return false;
    std::uint16_t photometric = 0;
    if (storedPhotometric(path) == PHOTOMETRIC_PALETTE &&
        (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_PALETTE))
        return false;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    // The reader holds one strip or tile (of every plane, when they lie apart) besides the raster.
    const std::uint64_t chunk = TIFFIsTiled(tif.get()) ? TIFFTileSize64(tif.get()) : TIFFStripSize64(tif.get());
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE && samples > 1 ? samples : 1;
    const std::uint64_t besides = chunk > kMaxDecodedBytes / planes ? kMaxDecodedBytes + 1 : chunk * planes;
    if (!withinBudget(width, height, 4, reason, besides)) return false;

    char message[1024];
    if (!TIFFRGBAImageOK(tif.get(), message)) return false;
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1) ||
        complaints != before)
        return false;

    const bool alpha = hasAlpha(tif.get());
    const int channels = alpha ? 4 : 3;
    out.allocate(static_cast<int>(width), static_cast<int>(height), channels);
    unsigned char* dst = out.getPixels();
    for (const std::uint32_t pixel : raster) {
        const unsigned a = TIFFGetA(pixel);
        const unsigned rgb[3] = {TIFFGetR(pixel), TIFFGetG(pixel), TIFFGetB(pixel)};
        for (int c = 0; c < 3; ++c)  // libtiff gives colour multiplied by alpha
            dst[c] = static_cast<unsigned char>(!alpha || a == 255 ? rgb[c]
                                                : a                ? std::min(255u, (rgb[c] * 255 + a / 2) / a)
                                                                   : 0);
        if (alpha) dst[3] = static_cast<unsigned char>(a);
        dst += channels;
    }
    return out.isAllocated();
}

}  // namespace kit::image
