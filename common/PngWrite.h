// The PNG writers' shared part: the signature, the header and the end
// around a body, with libpng's failures as false and a reason.
#pragma once

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "Process.h"

// The PNG's signature and header, then body(png), then its end, with
// libpng's failures (a failed fwrite ends in its longjmp, errno intact) as
// false and error set. body keeps no object that needs destroying.
template <class Body>
bool WritePngWith(std::FILE* out, int width, int height, int depth, std::string& error, const Body& body)
{
    // libpng would print its own messages; the caller prints one line itself.
    const auto silentError = [](png_structp failed, png_const_charp) { png_longjmp(failed, 1); };
    const auto silentWarning = [](png_structp, png_const_charp) {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, silentError, silentWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        error = WriteFailure();
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const bool written = body(png);
    png_destroy_write_struct(&png, &info);
    return written;
}
