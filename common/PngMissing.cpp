// A build without libpng: --png and saved frames say so.
#include "Png.h"

const bool PngSupported = false;

bool WritePng(std::FILE*, const std::uint32_t*, int, std::string& error)
{
    error = "this build has no PNG support";
    return false;
}
