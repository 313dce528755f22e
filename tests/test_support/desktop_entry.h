#pragma once

#include <QFile>
#include <QString>
#include <QTextStream>

// The value of `key` in a desktop entry file, untranslated; empty where the file or the key
// is missing.
inline QString desktop_entry_value(const QString& path, const QString& key) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(key + "=")) return line.mid(key.size() + 1);
    }
    return {};
}
