// A build without libpng: --png and saved frames say so.
#include "Png.h"
#include "Recipe.h"

// Defined in place of the libpng build's true, so callers can test it at run time.
const bool PngSupported = false;

bool WritePng(std::FILE*, const std::uint32_t*, int, std::string& error, const std::vector<unsigned char>&)
{
    error = "this build has no PNG support";
    return false;
}

bool ReadPngRecipe(const std::string&, PngRecipe&, std::string& error)
{
    error = "this build has no PNG support";
    return false;
}

std::vector<unsigned char> EncodeRecipe(const Recipe&) { return {}; }

bool DecodeRecipe(const unsigned char*, std::size_t, Recipe&, bool& newer, std::string& error)
{
    // Set even here, so that a caller testing newer after a false return never reads an unset
    // value.
    newer = false;
    error = "this build has no PNG support";
    return false;
}
