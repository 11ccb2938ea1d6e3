#pragma once
// Geometry is given in twips (1/1440 inch), converted at the screen's logical dpi.

namespace lune {

int twipsToPx(int twips);
int pxToTwips(int px);
// Width of the whole primary screen, in pixels.
int screenWidthPx();

} // namespace lune
