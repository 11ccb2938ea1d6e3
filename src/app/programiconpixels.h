#pragma once
#include <cstdint>

namespace lune {

// The program's icon as pixels, rendered from images/lunedream.svg when the
// program is built: premultiplied ARGB, rows top to bottom.
struct ProgramIconImage
{
    int side;
    const std::uint32_t *pixels;
};

extern const ProgramIconImage kProgramIconImages[];
extern const int kProgramIconImageCount;

} // namespace lune
