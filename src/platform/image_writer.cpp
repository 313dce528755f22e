#include "platform/image_writer.h"

#include <QBuffer>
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

    // The picture is encoded whole before the file is touched, so that every byte that goes
    // to it can be counted. QSaveFile commits a file that a full disk cut short: a short
    // write is no error to it, and neither is a last flush that fails while it commits.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return WriteFailure{Kind::cannot_write, writer.errorString()};

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return WriteFailure{Kind::cannot_create, file.errorString()};
    }
    // Qt gives no reason of its own when the system takes only part of the bytes.
    if (file.write(encoded) != encoded.size() || !file.flush()) {
        file.cancelWriting();
        return WriteFailure{Kind::cut_short, {}};
    }
    if (!file.commit()) return WriteFailure{Kind::cannot_write, file.errorString()};
    return std::nullopt;
}

}  // namespace platform
