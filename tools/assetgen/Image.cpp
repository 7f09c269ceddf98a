/*
 * Moves pictures between cairo surfaces, whose colours are premultiplied by alpha, straight-alpha
 * Image buffers and PNG files. Between those ends the pixel operations either return a changed
 * copy or, like reduceTo4444 and blit, edit the buffer they are given. Fully transparent pixels
 * leave imageFromSurface as black, and reduceTo4444 later gives a colour to those near a visible
 * edge. The PNG functions return false on failure and fill the error text only when the caller
 * passed a pointer for it.
 */
#include "tools/assetgen/Image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace assetgen {

Image imageFromSurface(cairo_surface_t* surface)
{
    // Drawing that cairo still holds back must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        // Rows are found by stride, counted in bytes, because cairo may pad a row beyond width *
        // 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            std::uint8_t* o = img.at(x, y);
            o[3] = static_cast<std::uint8_t>(a);
            // No colour can be recovered from zero alpha, and the division below would be by zero.
            if (a == 0) {
                o[0] = o[1] = o[2] = 0;
                continue;
            }
            // Cairo stores each pixel as one native-endian 32-bit word, so shifting the word finds
            // the channels on any byte order.
            const unsigned c[3] = {(p >> 16) & 255u, (p >> 8) & 255u, p & 255u};
            // Undoes the premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255
            // + 64) / 128 = 128. The cap keeps a colour larger than its alpha from wrapping in 8
            // bits.
            for (int i = 0; i < 3; ++i)
                o[i] = static_cast<std::uint8_t>(std::min(255u, (c[i] * 255u + a / 2) / a));
        }
    }
    return img;
}

cairo_surface_t* surfaceFromImage(const Image& img)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < img.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = img.at(x, y);
            const unsigned a = p[3];
            // Premultiplies with rounding, the reverse of imageFromSurface: 128 at alpha 128 gives
            // 16511 / 255 = 64.
            auto pre = [a](unsigned v) { return (v * a + 127u) / 255u; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    // Tells cairo that the pixels were changed behind its back, so that it does not use stale
    // cached content.
    cairo_surface_mark_dirty(s);
    return s;
}

namespace {

// Fully transparent pixels take the mean colour of their visible neighbours, a
// few rings deep, so that bilinear filtering never pulls in black.
void bleedColour(Image& img)
{
    const int w = img.width, h = img.height;
    std::vector<std::uint8_t> known(static_cast<size_t>(w) * h);
    for (int i = 0; i < w * h; ++i)
        known[i] = img.rgba[static_cast<size_t>(i) * 4 + 3] > 0;
    // Each pass grows the coloured area by one pixel, diagonals included. New pixels are marked in
    // next and not in known, so they feed no neighbour until the following pass and the result
    // does not depend on the scan direction. Pixels more than three steps from a visible one keep
    // the colour they had.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<std::uint8_t> next = known;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (known[static_cast<size_t>(y) * w + x])
                    continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        if (!known[static_cast<size_t>(ny) * w + nx])
                            continue;
                        const std::uint8_t* q = img.at(nx, ny);
                        for (int i = 0; i < 3; ++i)
                            sum[i] += q[i];
                        ++n;
                    }
                }
                if (n == 0)
                    continue;
                std::uint8_t* p = img.at(x, y);
                // Adding n / 2 rounds the mean to nearest. Only colour is written; alpha stays 0,
                // so the pixel remains invisible.
                for (int i = 0; i < 3; ++i)
                    p[i] = static_cast<std::uint8_t>((sum[i] + n / 2) / n);
                next[static_cast<size_t>(y) * w + x] = 1;
            }
        }
        known.swap(next);
    }
}

bool isOpaque(const Image& img)
{
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255)
            return false;
    return true;
}

} // namespace

void reduceTo4444(Image& img)
{
    // This has to come before the rounding, which can turn a faint alpha into 0: a pixel of alpha
    // 5 still counts as visible here and hands its own colour on.
    bleedColour(img);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = img.at(x, y);
            for (int i = 0; i < 4; ++i) {
                // The 16 levels lie 17 apart (15 * 17 = 255). A value of 100 gives 5.88, so level
                // 6, stored as 102; an alpha of 8 drops to 0, while 9 rises to 17.
                const int q = std::clamp(static_cast<int>(std::lround(p[i] / 17.0)), 0, 15);
                p[i] = static_cast<std::uint8_t>(q * 17);
            }
        }
    }
}

Image greyed(const Image& src)
{
    Image out = src;
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        const double l = (0.3 * out.rgba[i] + 0.59 * out.rgba[i + 1] + 0.11 * out.rgba[i + 2]) / 255.0;
        // Brightness 0..1 is squeezed into 0.42..0.80, so black becomes 107 and white 204. Alpha
        // is left alone.
        const double g = 0.42 + 0.38 * l; // flatter and lighter than the original
        const auto v = static_cast<std::uint8_t>(std::lround(std::clamp(g, 0.0, 1.0) * 255.0));
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = v;
    }
    return out;
}

// The factors must stay within 0..1, as nothing clamps the product before it is narrowed to 8
// bits.
Image tinted(const Image& src, double r, double g, double b)
{
    Image out = src;
    const double t[3] = {r, g, b};
    for (size_t i = 0; i < out.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            out.rgba[i + c] = static_cast<std::uint8_t>(std::lround(out.rgba[i + c] * t[c]));
    return out;
}

Image flippedVertically(const Image& src)
{
    Image out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        std::memcpy(out.at(0, y), src.at(0, src.height - 1 - y), static_cast<size_t>(src.width) * 4);
    return out;
}

// Parts of src that fall outside dst are skipped, so x and y may be negative: at x = -2 the first
// two columns are dropped. Alpha is copied too, so a transparent source pixel erases what was
// there.
void blit(Image& dst, const Image& src, int x, int y)
{
    for (int row = 0; row < src.height; ++row) {
        const int dy = y + row;
        if (dy < 0 || dy >= dst.height)
            continue;
        for (int col = 0; col < src.width; ++col) {
            const int dx = x + col;
            if (dx < 0 || dx >= dst.width)
                continue;
            std::memcpy(dst.at(dx, dy), src.at(col, row), 4);
        }
    }
}

bool writePng(const Image& img, const std::string& path, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error)
            *error = "cannot open " + path + " for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Libpng reports an error by jumping back to this setjmp, so any later failure in the calls
    // below also lands in this branch, which frees the structures and closes the file. The null
    // tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        if (error)
            *error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    // Unfiltered rows decode about three times faster than adaptively filtered
    // ones, and the flat art compresses as well without filters.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // An opaque picture goes without its alpha channel: a quarter less to decode.
    const bool opaque = isOpaque(img);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The header is already written as RGB at this point; the filler only tells libpng that the
    // rows it is handed have four bytes a pixel.
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // rows stay RGBA in memory; the filler byte is dropped
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, const_cast<png_bytep>(img.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may show up only here and must count as a
    // failure.
    const bool ok = std::fclose(f) == 0;
    if (!ok && error)
        *error = "cannot finish " + path;
    return ok;
}

bool readPng(const std::string& path, Image& img, std::string* error)
{
    png_image pi;
    // The simplified libpng reader expects a zeroed struct with its version set before the first
    // call.
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str())) {
        if (error)
            *error = path + ": " + pi.message;
        return false;
    }
    // Asking for RGBA makes libpng convert whatever the file holds, grey or palette included, to
    // four 8-bit channels. The buffer is sized after the header is read, so img is already
    // replaced if decoding then fails.
    pi.format = PNG_FORMAT_RGBA;
    img = Image(static_cast<int>(pi.width), static_cast<int>(pi.height));
    if (!png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr)) {
        if (error)
            *error = path + ": " + pi.message;
        png_image_free(&pi);
        return false;
    }
    return true;
}

Image raisedTop(const Image& image, int height, bool repeatTopRow)
{
    if (height <= image.height || image.height == 0)
        return image;
    Image out(image.width, height);
    const size_t row = static_cast<size_t>(image.width) * 4;
    const int extra = height - image.height;
    // With repeatTopRow the clamp to 0 makes every added row a copy of row 0; otherwise the loop
    // starts below them and they keep the constructor's zeros. Raising 600 rows to 720 gives extra
    // = 120, so old row 0 lands on row 120.
    for (int y = repeatTopRow ? 0 : extra; y < height; ++y)
        std::copy_n(image.at(0, std::max(0, y - extra)), row, out.at(0, y));
    return out;
}

} // namespace assetgen
