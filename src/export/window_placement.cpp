#include "export/window_placement.h"

#include <QScreen>
#include <QWidget>

#include "platform/device_pixels.h"
#include "platform/window_frame.h"

placement_fenetre lire_placement(const QWidget& fenetre, const QWidget& zone) {
    const platform::DevicePixels device(*fenetre.screen());
    const QPoint cadre = platform::frame_origin(fenetre, device);
    const QSize taille = device.size(zone.size());
    return {cadre.x(), cadre.y(), taille.width(), taille.height()};
}
