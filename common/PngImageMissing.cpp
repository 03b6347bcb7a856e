// A build without libpng: posters say so.
#include "Png.h"

bool WritePngImage(std::FILE*, int, int, int, const std::function<const unsigned char*(int)>&, std::string& error)
{
    error = "this build has no PNG support";
    return false;
}
