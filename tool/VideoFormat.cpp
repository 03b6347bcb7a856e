/*
 * Picks the container from the file name's ending, case-sensitively; a bare ".mp4" is refused, and
 * a refusal leaves format untouched.
 */
#include "Video.h"

bool VideoFormatOf(const std::string& name, VideoFormat& format)
{
    if (name.size() > 4 && name.ends_with(".mp4"))
        format = VideoFormat::Mp4;
    else if (name.size() > 5 && name.ends_with(".webm"))
        format = VideoFormat::WebM;
    else if (name.size() > 5 && name.ends_with(".webp"))
        format = VideoFormat::WebP;
    else
        return false;
    return true;
}
