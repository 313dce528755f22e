/*
 * Reads a window's frame corner and a widget's size, both converted to device pixels.
 */
#include "export/placement.h"

#include <QScreen>
#include <QWidget>

#include "platform/device_pixels.h"

placement_fenetre lire_placement(const QWidget& fenetre, const QWidget& zone) {
    const QScreen& screen = *fenetre.screen();
    const QPoint cadre = platform::to_device_pixels(screen, fenetre.frameGeometry().topLeft());
    // The size rounds to whole pixels: 801 wide at ratio 1.5 gives 1202.
    const QSize taille = (QSizeF(zone.size()) * screen.devicePixelRatio()).toSize();
    return {cadre.x(), cadre.y(), taille.width(), taille.height()};
}
