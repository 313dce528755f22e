#pragma once

#include <QSize>
#include <QString>
#include <vector>

namespace platform {

// An output of the Wayland compositor, as the compositor itself describes it: its name, where
// it gives one, and its size in its own pixels, turned as the output shows them.
struct WaylandOutput {
    QString name;
    QSize pixels;
};

// The outputs of the compositor that the environment names, asked afresh on a connection of
// their own; none where no compositor answers. Qt 6.4 tells its program only a whole scale
// for each screen, the one it draws at, and not how many pixels the output has: where the
// compositor scales by a fraction, that is known from the outputs alone.
std::vector<WaylandOutput> wayland_outputs();

}  // namespace platform
