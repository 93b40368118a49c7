// pravento-wmf: draws one Windows metafile into pixels for Pravento's media viewer.
//
//   pravento-wmf FILE DPI-X DPI-Y [MAX-WIDTH MAX-HEIGHT]
//
// FILE "-" is the standard input. With MAX-WIDTH and MAX-HEIGHT (pixels), a metafile larger
// than that is drawn smaller to fit, its proportions kept: it costs what is shown, not what
// its bounds claim.
//
// The metafile parser has a long record of memory-safety faults, so it never runs inside
// the program: the program starts this helper for each picture, under limits on memory
// and time, and takes only a well-formed answer from its standard output:
//
//   "PVWMF1\n\0"                     8 bytes
//   width, height                    pixels, 32-bit little-endian each
//   width, height                    twips (1440 to the inch): the metafile's own bounds, or the
//                                    size it was fitted to
//   width * height pixels            32-bit little-endian 0xAARRGGBB, row by row
//
// Anything else (no answer, a short one, a crash, a non-zero exit) means the picture
// could not be read.

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Metafiles larger than this are not pictures anyone draws by hand; refusing them keeps
// the helper's memory small.
constexpr long LargestFile = 32L * 1024 * 1024;
// The largest picture drawn: a side and an area (pixels).
constexpr unsigned LargestSide = 16384;
constexpr unsigned long long LargestArea = 40ULL * 1024 * 1024;

enum Exit { Drawn = 0, Usage = 1, Unreadable = 2, NotAPicture = 3, TooLarge = 4, WriteFailed = 5 };

bool readFile(const char* path, std::vector<unsigned char>& out)
{
    const bool standardInput = std::strcmp(path, "-") == 0;
    FILE* f = standardInput ? stdin : std::fopen(path, "rb");
    if (!f)
        return false;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (out.size() + n > size_t(LargestFile)) {
            if (!standardInput)
                std::fclose(f);
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    const bool ok = !std::ferror(f);
    if (!standardInput)
        std::fclose(f);
    return ok;
}

void put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

bool writeAll(const unsigned char* data, size_t length)
{
    while (length > 0) {
        const size_t n = std::fwrite(data, 1, length, stdout);
        if (n == 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

// The drawing device fills an ellipse as a closed chord from 0 to 360 degrees, which fills
// nothing. Ellipses go to the device's own polygon instead, with enough sides to look round
// at any size a picture is drawn: filled with the brush and outlined with the pen.
void (*devicePolygon)(wmfAPI*, wmfPolyLine_t*) = nullptr;

void drawEllipse(wmfAPI* api, wmfDrawArc_t* arc)
{
    constexpr int Sides = 180;
    wmfD_Coord points[Sides];
    const double cx = (double(arc->TL.x) + arc->BR.x) / 2, cy = (double(arc->TL.y) + arc->BR.y) / 2;
    const double rx = (double(arc->BR.x) - arc->TL.x) / 2, ry = (double(arc->BR.y) - arc->TL.y) / 2;
    for (int i = 0; i < Sides; ++i) {
        const double t = 2 * M_PI * i / Sides;
        points[i].x = float(cx + rx * std::cos(t));
        points[i].y = float(cy + ry * std::sin(t));
    }
    wmfPolyLine_t polygon;
    polygon.dc = arc->dc;
    polygon.pt = points;
    polygon.count = Sides;
    devicePolygon(api, &polygon);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4 && argc != 6)
        return Usage;
    const double dpiX = std::atof(argv[2]);
    const double dpiY = std::atof(argv[3]);
    if (!(dpiX >= 10 && dpiX <= 2000 && dpiY >= 10 && dpiY <= 2000))
        return Usage;
    const long fitWidth = argc == 6 ? std::atol(argv[4]) : 0;
    const long fitHeight = argc == 6 ? std::atol(argv[5]) : 0;
    if (argc == 6
        && !(fitWidth >= 1 && fitWidth <= long(LargestSide) && fitHeight >= 1 && fitHeight <= long(LargestSide)))
        return Usage;

    std::vector<unsigned char> file;
    if (!readFile(argv[1], file) || file.size() < 18)
        return Unreadable;

    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    // Faults in the file are reported by the result, not on the terminal.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None || !api)
        return NotAPicture;
    auto* device = static_cast<wmfFunctionReference*>(api->function_reference);
    if (device && device->draw_polygon) {
        devicePolygon = device->draw_polygon;
        device->draw_ellipse = drawEllipse;
    }

    int result = NotAPicture;
    wmfD_Rect bbox;
    unsigned int width = 0, height = 0, widthTwips = 0, heightTwips = 0;
    if (wmf_mem_open(api, file.data(), long(file.size())) == wmf_E_None && wmf_scan(api, 0, &bbox) == wmf_E_None
        && wmf_display_size(api, &width, &height, dpiX, dpiY) == wmf_E_None
        && wmf_display_size(api, &widthTwips, &heightTwips, 1440, 1440) == wmf_E_None) {
        if (width != 0 && height != 0 && fitWidth > 0 && (width > unsigned(fitWidth) || height > unsigned(fitHeight))) {
            // Smaller by one factor for both sides; the library maps the bounds onto the size.
            const double scale = std::min(double(fitWidth) / width, double(fitHeight) / height);
            width = unsigned(std::clamp(std::lround(width * scale), 1L, fitWidth));
            height = unsigned(std::clamp(std::lround(height * scale), 1L, fitHeight));
            widthTwips = std::max(1u, unsigned(std::lround(widthTwips * scale)));
            heightTwips = std::max(1u, unsigned(std::lround(heightTwips * scale)));
        }
        if (width == 0 || height == 0) {
            result = NotAPicture;
        } else if (width > LargestSide || height > LargestSide || (unsigned long long)width * height > LargestArea) {
            result = TooLarge;
        } else {
            wmf_gd_t* device = WMF_GD_GetData(api);
            device->type = wmf_gd_image;
            device->width = width;
            device->height = height;
            device->bbox = bbox;
            if (wmf_play(api, 0, &bbox) == wmf_E_None && device->gd_image) {
                const int* pixels = wmf_gd_image_pixels(device->gd_image);
                if (pixels) {
                    std::vector<unsigned char> head(8, 0);
                    std::memcpy(head.data(), "PVWMF1\n", 7);
                    put32(head, width);
                    put32(head, height);
                    put32(head, widthTwips);
                    put32(head, heightTwips);
                    std::vector<unsigned char> row;
                    row.reserve(size_t(width) * 4);
                    bool ok = writeAll(head.data(), head.size());
                    for (unsigned y = 0; ok && y < height; ++y) {
                        row.clear();
                        for (unsigned x = 0; x < width; ++x) {
                            // A drawing surface keeps 7 bits of transparency, 0 opaque.
                            const uint32_t p = uint32_t(pixels[size_t(y) * width + x]);
                            const uint32_t transparency = (p >> 24) & 0x7f;
                            const uint32_t alpha = 255 - (transparency * 255 + 63) / 127;
                            put32(row, (alpha << 24) | (p & 0xffffff));
                        }
                        ok = writeAll(row.data(), row.size());
                    }
                    ok = ok && std::fflush(stdout) == 0;
                    result = ok ? Drawn : WriteFailed;
                }
            }
        }
    }
    wmf_api_destroy(api);
    return result;
}
