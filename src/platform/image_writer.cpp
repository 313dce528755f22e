#include "platform/image_writer.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace platform {

std::optional<WriteFailure> write_image(const QImage& image, const QString& path) {
    using Kind = WriteFailure::Kind;
    const QString extension = QFileInfo(path).suffix();
    if (extension.isEmpty()) return WriteFailure{Kind::no_extension, {}};
    // The format is known to be writable before any file is opened.
    const QByteArray format = extension.toLower().toUtf8();
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        return WriteFailure{Kind::unknown_format, extension};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WriteFailure{Kind::cannot_create, file.errorString()};
    QImageWriter writer(&file, format);
    if (!writer.write(image)) {
        file.cancelWriting();
        return WriteFailure{Kind::cannot_write, writer.errorString()};
    }
    if (!file.commit()) return WriteFailure{Kind::cannot_write, file.errorString()};
    return std::nullopt;
}

}  // namespace platform
