#include "app/icon.h"

#include <QDirIterator>

QIcon icone_programme() {
    QIcon icone;
    QDirIterator pictures(":/icons", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (pictures.hasNext())
        icone.addFile(pictures.next());
    return icone;
}
