/*
 * Converts twips to and from pixels at the primary screen's logical horizontal dpi, and gives that
 * screen's width; with no screen it assumes 96 dpi and 1024 pixels.
 */
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace lune {

static double logicalDpi()
{
    if (auto *screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchX();
    return 96.0;
}

int twipsToPx(int twips)
{
    // At 96 dpi, 1440 twips become 96 pixels; halves round away from zero.
    return int(std::lround(twips * logicalDpi() / 1440.0));
}

int pxToTwips(int px)
{
    return int(std::lround(px * 1440.0 / logicalDpi()));
}

int screenWidthPx()
{
    if (auto *screen = QGuiApplication::primaryScreen())
        return screen->geometry().width();
    return 1024;
}

} // namespace lune
