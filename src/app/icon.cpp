/*
 * Gathers every PNG under the resource path :/icons, subfolders included, into one icon.
 */
#include "app/icon.h"

#include <QDirIterator>

QIcon program_icon() {
    QIcon icon;
    QDirIterator pictures(":/icons", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (pictures.hasNext())
        icon.addFile(pictures.next());
    return icon;
}
