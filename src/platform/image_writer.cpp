#include "platform/image_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <cerrno>
#include <system_error>

namespace platform {
namespace {

QString system_reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// The file that the path names: a symbolic link is followed, so that the link stays and
// the file it points to takes the picture. Links in a loop name none.
std::optional<QString> final_path(const QString& path) {
    QFileInfo info(path);
    // As many links as the system itself follows.
    for (int hops = 0; info.isSymLink(); ++hops) {
        if (hops == 40) return std::nullopt;
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

// A new file in `folder` with a short name of its own, which any folder takes whatever the
// length of the name it will replace. It has the mode that new files get.
bool create_beside(const QString& folder, QFile& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.setFileName(folder + "/.pintavo-" +
                         QString::number(QRandomGenerator::global()->generate(), 36));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (!file.exists()) return false;  // any reason but a name already taken
    }
    return false;
}

// A replaced file keeps its owner and group where this process may give them, root both
// and a user a group of theirs, and its permissions. The owner goes first: a change of
// owner clears the set-user-ID and set-group-ID bits. Where neither may be given, the file
// is the user's own, like a new one.
void take_over(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int group_only = fchown(fd, uid_t(-1), old.st_gid);
    }
    [[maybe_unused]] const int mode = fchmod(fd, old.st_mode & 07777);
}

}  // namespace

// QSaveFile would write beside the target under the target's name plus a suffix, which a
// folder refuses for names near the system's limit, so the file is written here under a
// short name of its own and renamed over the target once whole.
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
    // to it can be counted.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) return WriteFailure{Kind::cannot_write, writer.errorString()};

    const std::optional<QString> target = final_path(path);
    if (!target) return WriteFailure{Kind::cannot_create, system_reason(ELOOP)};
    const QByteArray target_name = QFile::encodeName(*target);
    struct stat old;
    const bool replaces = stat(target_name.constData(), &old) == 0;
    // A file that the user may not write stays as it is, though its folder would let it be
    // replaced. Opening it for writing, which changes nothing in it, asks the system.
    if (replaces) {
        const int probe = open(target_name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) return WriteFailure{Kind::cannot_create, system_reason(errno)};
        close(probe);
    }

    QFile file;
    if (!create_beside(QFileInfo(*target).absolutePath(), file)) {
        return WriteFailure{Kind::cannot_create, file.errorString()};
    }
    if (replaces) take_over(file.handle(), old);
    // Qt gives no reason of its own when the system takes only part of the bytes, and a
    // full disk may show only when the data goes to it.
    const bool whole = file.write(encoded) == encoded.size() && fdatasync(file.handle()) == 0;
    file.close();
    if (!whole) {
        file.remove();
        return WriteFailure{Kind::cut_short, {}};
    }
    if (rename(QFile::encodeName(file.fileName()).constData(), target_name.constData()) != 0) {
        const int error = errno;
        file.remove();
        return WriteFailure{Kind::cannot_write, system_reason(error)};
    }
    return std::nullopt;
}

}  // namespace platform
