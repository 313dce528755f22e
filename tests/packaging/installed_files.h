#pragma once

#include <QString>
#include <QStringList>

// What an install puts under its prefix, sorted: the program, its desktop entry, its icon
// as an SVG and as pictures from 16 to 256 pixels, its metainfo and its manual page.
inline QStringList installed_files() {
    QStringList files = {
        "bin/pintavo",
        "share/applications/" PINTAVO_APP_ID ".desktop",
        "share/icons/hicolor/scalable/apps/" PINTAVO_APP_ID ".svg",
        "share/man/man1/pintavo.1",
        "share/metainfo/" PINTAVO_APP_ID ".metainfo.xml",
    };
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        files << QString("share/icons/hicolor/%1x%1/apps/" PINTAVO_APP_ID ".png").arg(size);
    files.sort();
    return files;
}
