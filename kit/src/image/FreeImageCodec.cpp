#include "image/FreeImageCodec.h"

#include <FreeImage.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include "image/BmpHeader.h"
#include "image/PictureSize.h"
#include "image/ReplaceFile.h"
#include "ofLog.h"

namespace kit::image {

namespace {

void forwardMessage(FREE_IMAGE_FORMAT fif, const char* message) {
    const char* format = fif != FIF_UNKNOWN ? FreeImage_GetFormatFromFIF(fif) : nullptr;
    ofLogWarning("FreeImage") << (format ? format : "") << (format ? ": " : "") << (message ? message : "");
}

// libtiff would write its warnings and errors straight to stderr, dozens for every TIFF that
// loads well (FreeImage asks for tags that libtiff does not know). They are detail: a file that
// fails gets the kit's own error line.
void forwardTiffMessage(const char* module, const char* format, va_list args) {
    if (ofGetLogLevel() > OF_LOG_VERBOSE) return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    ofLogVerbose("libtiff") << (module ? module : "") << (module ? ": " : "") << text;
}

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(forwardMessage);
        TIFFSetWarningHandler(forwardTiffMessage);
        TIFFSetErrorHandler(forwardTiffMessage);
    });
}

struct Bitmap {
    FIBITMAP* dib = nullptr;
    explicit Bitmap(FIBITMAP* d = nullptr) : dib(d) {}
    ~Bitmap() {
        if (dib) FreeImage_Unload(dib);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    void reset(FIBITMAP* d) {
        if (d == dib) return;
        if (dib) FreeImage_Unload(dib);
        dib = d;
    }
};

// Any bitmap type to 8-bit RGB, or RGBA when it carries transparency; null
// when dib already is one (channels then tells which).
FIBITMAP* toEightBitColour(FIBITMAP* dib, int& channels) {
    if (FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetColorType(dib) != FIC_PALETTE) {
        const unsigned bpp = FreeImage_GetBPP(dib);
        if (bpp == 24 || bpp == 32) {
            channels = bpp == 32 ? 4 : 3;
            return nullptr;  // a large photo need not be copied once more
        }
    }
    Bitmap standard;
    switch (FreeImage_GetImageType(dib)) {
        case FIT_BITMAP:
            break;
        case FIT_RGB16:
            standard.reset(FreeImage_ConvertTo24Bits(dib));
            break;
        case FIT_RGBA16:
            standard.reset(FreeImage_ConvertTo32Bits(dib));
            break;
        case FIT_RGBF:
        case FIT_RGBAF:
            standard.reset(FreeImage_ToneMapping(dib, FITMO_DRAGO03));
            break;
        default:
            standard.reset(FreeImage_ConvertToStandardType(dib, TRUE));
            break;
    }
    FIBITMAP* source = standard.dib ? standard.dib : dib;
    const bool alpha = FreeImage_IsTransparent(source) || FreeImage_GetBPP(source) == 32;
    FIBITMAP* converted = alpha ? FreeImage_ConvertTo32Bits(source) : FreeImage_ConvertTo24Bits(source);
    channels = converted ? (alpha ? 4 : 3) : 0;
    return converted;
}

FIBITMAP* toBitmap(const ofPixels& pixels) {
    const int w = pixels.getWidth(), h = pixels.getHeight(), channels = pixels.getNumChannels();
    FIBITMAP* dib = FreeImage_Allocate(w, h, channels * 8, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!dib) return nullptr;
    for (int y = 0; y < h; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, h - 1 - y);  // FreeImage keeps rows bottom-up
        const unsigned char* src = pixels.at(0, y);
        for (int x = 0; x < w; ++x, row += channels, src += channels) {
            row[FI_RGBA_RED] = src[0];
            row[FI_RGBA_GREEN] = src[1];
            row[FI_RGBA_BLUE] = src[2];
            if (channels == 4) row[FI_RGBA_ALPHA] = src[3];
        }
    }
    return dib;
}

void fromBitmap(FIBITMAP* dib, int channels, ofPixels& out) {
    const int w = static_cast<int>(FreeImage_GetWidth(dib)), h = static_cast<int>(FreeImage_GetHeight(dib));
    out.allocate(w, h, channels);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = FreeImage_GetScanLine(dib, h - 1 - y);
        unsigned char* dst = out.at(0, y);
        for (int x = 0; x < w; ++x, row += channels, dst += channels) {
            dst[0] = row[FI_RGBA_RED];
            dst[1] = row[FI_RGBA_GREEN];
            dst[2] = row[FI_RGBA_BLUE];
            if (channels == 4) dst[3] = row[FI_RGBA_ALPHA];
        }
    }
}

// The picture as the library reads it: the file itself, or the kit's rewrite of it in memory.
struct Source {
    std::string path;
    std::optional<std::string> bytes;

    FIBITMAP* load(FREE_IMAGE_FORMAT fif, int flags) const {
        if (!bytes) return FreeImage_Load(fif, path.c_str(), flags);
        FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes->data())),
                                                static_cast<DWORD>(bytes->size()));
        if (!memory) return nullptr;
        FIBITMAP* dib = FreeImage_LoadFromMemory(fif, memory, flags);
        FreeImage_CloseMemory(memory);
        return dib;
    }
};

// Width and height from the file's header alone, where that can be had.
std::optional<PictureSize> headerSize(FREE_IMAGE_FORMAT fif, const Source& source) {
    if (fif == FIF_GIF) return gifSize(source.path);
    if (!FreeImage_FIFSupportsNoPixels(fif)) return std::nullopt;
    Bitmap header(source.load(fif, FIF_LOAD_NOPIXELS));
    if (!header.dib) return std::nullopt;
    return PictureSize{FreeImage_GetWidth(header.dib), FreeImage_GetHeight(header.dib)};
}

int jpegFlags(ofImageQualityType quality) {
    switch (quality) {
        case OF_IMAGE_QUALITY_BEST:
            return JPEG_QUALITYSUPERB;
        case OF_IMAGE_QUALITY_HIGH:
            return JPEG_QUALITYGOOD;
        case OF_IMAGE_QUALITY_MEDIUM:
            return JPEG_QUALITYNORMAL;
        case OF_IMAGE_QUALITY_LOW:
            return JPEG_QUALITYAVERAGE;
        case OF_IMAGE_QUALITY_WORST:
            return JPEG_QUALITYBAD;
    }
    return JPEG_DEFAULT;
}

}  // namespace

bool decodeFile(const std::string& path, ofPixels& out, std::string& reason) {
    initialise();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return false;
    const Source source{path, fif == FIF_BMP ? classicBmpOf(path) : std::nullopt};

    if (auto size = headerSize(fif, source)) {
        const std::uint64_t bytes = size->width * size->height * 4;
        if (bytes > kMaxDecodedBytes) {
            std::ostringstream text;
            text << size->width << "x" << size->height << " would decode to " << (bytes >> 20)
                 << " MiB of pixels, more than the " << (kMaxDecodedBytes >> 20) << " MiB allowed";
            reason = text.str();
            return false;
        }
    }

    Bitmap loaded(source.load(fif, 0));
    if (!loaded.dib || !FreeImage_HasPixels(loaded.dib)) return false;
    int channels = 0;
    Bitmap colour(toEightBitColour(loaded.dib, channels));
    if (!colour.dib && !channels) return false;
    fromBitmap(colour.dib ? colour.dib : loaded.dib, channels, out);
    return out.isAllocated();
}

bool encodeFile(const ofPixels& pixels, const std::string& path, ofImageQualityType quality, std::string& reason) {
    initialise();
    FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsWriting(fif)) {
        reason = "no image format writes files named like this";
        return false;
    }
    Bitmap dib(toBitmap(pixels));
    if (!dib.dib) {
        reason = "out of memory";
        return false;
    }
    if (!FreeImage_FIFSupportsExportBPP(fif, static_cast<int>(FreeImage_GetBPP(dib.dib)))) {
        dib.reset(FreeImage_ConvertTo24Bits(dib.dib));
        if (!dib.dib || !FreeImage_FIFSupportsExportBPP(fif, 24)) {
            reason = "the format cannot hold these pixels";
            return false;
        }
    }
    const int flags = fif == FIF_JPEG ? jpegFlags(quality) : 0;
    // Encoded in memory first: the library does not tell a short write, so the file is written here.
    FIMEMORY* encoded = FreeImage_OpenMemory();
    if (!encoded) {
        reason = "out of memory";
        return false;
    }
    BYTE* bytes = nullptr;
    DWORD size = 0;
    bool ok = FreeImage_SaveToMemory(fif, dib.dib, encoded, flags) && FreeImage_AcquireMemory(encoded, &bytes, &size);
    if (!ok) reason = "the picture could not be encoded";
    ok = ok && replaceFile(path, bytes, size, reason);
    FreeImage_CloseMemory(encoded);
    return ok;
}

bool rescale(ofPixels& pixels, int width, int height) {
    initialise();
    // The filter treats every channel and row alike, so FreeImage can work on
    // our own rows in place of a converted copy; rows and channels keep our order.
    const int channels = pixels.getNumChannels();
    Bitmap view(FreeImage_ConvertFromRawBitsEx(FALSE, pixels.getPixels(), FIT_BITMAP, pixels.getWidth(),
                                               pixels.getHeight(), pixels.getWidth() * channels,
                                               static_cast<unsigned>(channels * 8), 0, 0, 0, FALSE));
    if (!view.dib) return false;
    Bitmap scaled(FreeImage_Rescale(view.dib, width, height, FILTER_BICUBIC));
    if (!scaled.dib) return false;
    ofPixels out;
    out.allocate(width, height, channels);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y) std::memcpy(out.at(0, y), FreeImage_GetScanLine(scaled.dib, y), rowBytes);
    pixels = std::move(out);
    return true;
}

}  // namespace kit::image
