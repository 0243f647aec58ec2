#include "image/FreeImageCodec.h"

#include <FreeImage.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

#include "image/BmpDecoder.h"
#include "image/DecodeBudget.h"
#include "image/PictureSize.h"
#include "image/PngChunks.h"
#include "image/TiffDecoder.h"
#include "ofReplaceFile.h"
#include "ofLog.h"

namespace kit::image {

namespace {

// Messages of the decoders on this thread: a picture that drew one is not taken.
thread_local unsigned decoderComplaints = 0;

// libjpeg's note of stray bytes between markers costs no pixel; other viewers show such files.
bool harmless(FREE_IMAGE_FORMAT fif, const char* message) {
    return fif == FIF_JPEG && message && std::strstr(message, "extraneous bytes before marker");
}

void forwardMessage(FREE_IMAGE_FORMAT fif, const char* message) {
    if (!harmless(fif, message)) ++decoderComplaints;
    const char* format = fif != FIF_UNKNOWN ? FreeImage_GetFormatFromFIF(fif) : nullptr;
    ofLogWarning("FreeImage") << (format ? format : "") << (format ? ": " : "") << (message ? message : "");
}

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(forwardMessage);
        routeLibtiffMessages();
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

// The formats decoded: each is sized from its header before it is decoded, and its reader has
// held on damaged input. BMP and TIFF are read by the kit and libtiff, as FreeImage's readers of
// them fail on damaged files; of its other readers some cannot be sized before decoding (DDS,
// SGI, IFF, MNG, WBMP, XBM, JPEG 2000, PICT) and others crash on damaged files (PNM).
bool decoded(FREE_IMAGE_FORMAT fif) {
    return fif == FIF_PNG || fif == FIF_JPEG || fif == FIF_GIF || fif == FIF_TIFF || fif == FIF_BMP;
}

// Scans of a JPEG file, and their pixels all told: a couple of seconds of libjpeg's work.
constexpr std::uint64_t kMaxJpegScans = 256;
constexpr std::uint64_t kMaxJpegScanPixels = 1ull << 33;
constexpr std::uint64_t kMaxJpegNotes = 4096;

constexpr std::uint64_t kMaxGifComments = 4096;

// Whether the decoded picture fits the budget, from the file's header alone.
bool fitsBudget(FREE_IMAGE_FORMAT fif, const std::string& path, std::string& reason) {
    if (fif == FIF_GIF) {
        const auto layout = gifLayout(path);
        // A comment costs the library some 450 bytes and a microsecond or two: 4 million of
        // them, in a 12 MB file, took 1.7 GiB.
        return layout && layout->firstFrameWhole && layout->comments <= kMaxGifComments &&
               withinBudget(layout->largest.width, layout->largest.height, 4, reason,
                            layout->notes * 2 * sizeof(std::size_t));  // vectors grow by doubling
    }
    if (fif == FIF_PNG && !pngChunksInside(path)) return false;
    if (fif == FIF_JPEG) {
        // libjpeg stores the coefficients of a picture of several scans even to read its header,
        // and goes over all of them once for every scan.
        const auto layout = jpegLayout(path);
        if (!layout) return false;
        const bool stored = !layout->sequential || layout->scans > 1;
        const std::uint64_t pixels = layout->size.width * layout->size.height;
        // libjpeg walks its list of markers to the end to add each one: 3 million comments, in a
        // 15 MB file, held the loader for more than ten minutes.
        if (layout->notes > kMaxJpegNotes || layout->scans > kMaxJpegScans ||
            (stored && layout->scans * pixels > kMaxJpegScanPixels))
            return false;
        if (!withinBudget(layout->size.width, layout->size.height, 4, reason, stored ? layout->coefficientBytes : 0))
            return false;
    }
    Bitmap header(FreeImage_Load(fif, path.c_str(), FIF_LOAD_NOPIXELS));
    if (!header.dib) return false;
    const std::uint64_t bytesPerPixel = std::max(4u, (FreeImage_GetBPP(header.dib) + 7) / 8);
    return withinBudget(FreeImage_GetWidth(header.dib), FreeImage_GetHeight(header.dib), bytesPerPixel, reason);
}

bool decodeWithLibrary(FREE_IMAGE_FORMAT fif, const std::string& path, ofPixels& out) {
    const unsigned complaints = decoderComplaints;
    Bitmap loaded(FreeImage_Load(fif, path.c_str(), 0));
    // A decoder that complained has given what it could, which is not the picture.
    if (!loaded.dib || !FreeImage_HasPixels(loaded.dib) || decoderComplaints != complaints) return false;
    int channels = 0;
    Bitmap colour(toEightBitColour(loaded.dib, channels));
    if (!colour.dib && !channels) return false;
    fromBitmap(colour.dib ? colour.dib : loaded.dib, channels, out);
    return out.isAllocated();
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
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);  // too long a name, missing, no permission
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxDecodedBytes) {
        std::ostringstream text;
        text << "a file of " << (info.st_size >> 20) << " MiB, more than the " << (kMaxDecodedBytes >> 20)
             << " MiB allowed";
        reason = text.str();
        return false;
    }
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
    if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (!decoded(fif)) return false;
    if (fif == FIF_BMP) return decodeBmp(path, out, reason);
    if (fif == FIF_TIFF) return decodeTiff(path, out, reason);
    return fitsBudget(fif, path, reason) && decodeWithLibrary(fif, path, out);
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
    ok = ok && ofReplaceFile(path, bytes, size, reason);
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
