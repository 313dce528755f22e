/*
 * Converts the window's frame corner and the zone's size to device pixels.
 */
#include "export/placement.h"

#include <QScreen>
#include <QWidget>

#include "platform/device_pixels.h"

placement_fenetre lire_placement(const QWidget& fenetre, const QWidget& zone) {
    const platform::DevicePixels device(*fenetre.screen());
    // frameGeometry counts the title bar and borders, which geometry would leave out.
    const QPoint cadre = device.point(fenetre.frameGeometry().topLeft());
    const QSize taille = device.size(zone.size());
    return {cadre.x(), cadre.y(), taille.width(), taille.height()};
}
