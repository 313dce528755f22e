#pragma once

#include <sys/types.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QString>
#include <string>
#include <system_error>

// What the image writer's tests make and read back.
namespace writer_test {

inline const uid_t kNobody = 65534;
// A user who is neither root nor nobody, for the file that a planted link points to.
inline const uid_t kSomeoneElse = 12345;

// What a file that a save replaces held before.
inline const QByteArray kOld = "ancien\n";

inline QByteArray name_of(const QString& path) {
    return QFile::encodeName(path);
}

inline QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool put(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Everything in the folder, hidden files included, so that no left-over goes unseen.
inline std::string entries(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(' ')
        .toStdString();
}

inline QString reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// Noise, which PNG cannot shrink: its file is about as large as its pixels, a few
// megabytes, like a screen's picture.
inline QImage noise() {
    QImage image(1000, 800, QImage::Format_RGB32);
    QRandomGenerator random(7);  // the same picture on every run
    random.fillRange(reinterpret_cast<quint32*>(image.bits()), image.sizeInBytes() / 4);
    return image;
}

inline QByteArray png_of(const QImage& image) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return encoded;
}

inline bool holds_png(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && QImageReader::imageFormat(&f) == "png";
}

}  // namespace writer_test
