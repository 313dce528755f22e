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
#include <climits>
#include <system_error>
#include <utility>

namespace platform {
namespace {

using Kind = WriteFailure::Kind;

QString system_reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

WriteFailure cannot_create(int error) {
    return {Kind::cannot_create, system_reason(error)};
}

// Owns a POSIX descriptor, which neither Qt nor the standard library wraps, so that every
// way out of the save closes it.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The name under which the kernel reaches an open file, through the process's own view
// of its descriptors.
QByteArray descriptor_path(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Where the picture goes: a folder, held open so that every later step happens in the
// folder that was checked, and a name in it; and the file of that name that the picture
// replaces, if there is one.
struct Place {
    Descriptor folder;
    QByteArray name;
    std::optional<struct stat> old;
};

// The folder part and the last name of a path.
std::pair<QByteArray, QByteArray> split(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {".", path};
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

std::optional<WriteFailure> open_folder(const QByteArray& folder, Place& place) {
    // A folder needs only to be searched to hold a new file, not read.
    place.folder = Descriptor(open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder) return cannot_create(errno);
    return std::nullopt;
}

// The folder and the name of the file that `fd` has open, as the kernel reached it, and
// that file as the one replaced. The name that the kernel gives is checked to lead to that
// same file still, so that the picture replaces exactly the file that was opened.
std::optional<WriteFailure> place_of(int fd, Place& place) {
    QByteArray found(PATH_MAX, '\0');
    const ssize_t length = readlink(descriptor_path(fd).constData(), found.data(), found.size());
    if (length < 0) return cannot_create(errno);
    if (length == found.size()) return cannot_create(ENAMETOOLONG);
    found.truncate(length);
    auto [folder, name] = split(found);
    if (auto failure = open_folder(folder, place)) return failure;
    place.name = std::move(name);
    struct stat opened, named;
    if (fstat(fd, &opened) != 0) return cannot_create(errno);
    if (fstatat(place.folder.get(), place.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        // The file was moved or replaced meanwhile; a new save finds it again.
        return cannot_create(EAGAIN);
    }
    place.old = opened;
    return std::nullopt;
}

// Where the path leads. The kernel alone follows its symbolic links, so that its rules on
// them hold: a link that another user left in a shared folder, which the kernel would not
// let this user open, leads nowhere.
std::optional<WriteFailure> find_place(const QByteArray& path, Place& place) {
    // Opening the file for writing changes nothing in it, and it asks the kernel whether
    // the user may write it: a file that the user may not write stays as it is, though its
    // folder would let it be replaced.
    const Descriptor existing(open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (existing) return place_of(existing.get(), place);
    if (errno != ENOENT) return cannot_create(errno);

    struct stat own;
    if (lstat(path.constData(), &own) != 0 || !S_ISLNK(own.st_mode)) {
        auto [folder, name] = split(path);
        if (auto failure = open_folder(folder, place)) return failure;
        place.name = std::move(name);
        return std::nullopt;
    }
    // A link to no file: the kernel makes the file that it points to, and so tells where
    // that is. That empty file goes again at once, and the picture takes its name only
    // once whole.
    const Descriptor made(
        open(path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!made) return cannot_create(errno);
    if (auto failure = place_of(made.get(), place)) return failure;
    if (unlinkat(place.folder.get(), place.name.constData(), 0) != 0) return cannot_create(errno);
    place.old.reset();  // the picture is a new file there, the user's own
    return std::nullopt;
}

// A short name of the program's own, which any folder takes whatever the length of the
// name that the picture will replace.
QByteArray short_name() {
    return ".pintavo-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// As many names as are tried before a folder is taken to be full of them.
constexpr int kNameAttempts = 100;

// The picture's file until it is whole. An unnamed file, where the file system makes one,
// goes with the process whatever ends it; a named one is removed on every failure that the
// program sees. Either takes a name in the target's folder only to be renamed over it.
class TemporaryFile {
  public:
    explicit TemporaryFile(int folder) : folder_(folder) {}
    ~TemporaryFile() {
        if (!name_.isEmpty()) unlinkat(folder_, name_.constData(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return file_.get(); }

    // Makes the file, with the mode that new files get; gives the system's reason where it
    // cannot.
    int create(Temporary kind) {
        if (kind == Temporary::unnamed_where_possible) {
            file_ = Descriptor(openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
            if (file_) return 0;
            // What file systems without unnamed files answer, and kernels before them.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        }
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const QByteArray name = short_name();
            file_ = Descriptor(
                openat(folder_, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (file_) {
                name_ = name;
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    // Puts the whole file in the place of `name`. An unnamed file first gets a short name of
    // its own, since a link cannot replace a name already taken.
    int replace(const QByteArray& name) {
        for (int attempt = 0; name_.isEmpty(); ++attempt) {
            if (attempt == kNameAttempts) return EEXIST;
            const QByteArray fresh = short_name();
            if (linkat(AT_FDCWD, descriptor_path(fd()).constData(), folder_, fresh.constData(),
                       AT_SYMLINK_FOLLOW) == 0) {
                name_ = fresh;
            } else if (errno != EEXIST) {
                return errno;
            }
        }
        if (renameat(folder_, name_.constData(), folder_, name.constData()) != 0) return errno;
        name_.clear();
        return 0;
    }

  private:
    int folder_;
    Descriptor file_;
    QByteArray name_;  // empty while the file has none
};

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

// Qt gives no reason of its own when the system takes only part of the bytes, and a full
// disk may show only when the data goes to it.
bool write_whole(int fd, const QByteArray& encoded) {
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    return file.write(encoded) == encoded.size() && fdatasync(fd) == 0;
}

}  // namespace

// QSaveFile would write beside the target under the target's name plus a suffix, which a
// folder refuses for names near the system's limit, and would find the target by reading
// its links itself; so the file is written here, without a name or under a short one, and
// renamed over the target that the kernel found once whole.
std::optional<WriteFailure> write_image(const QImage& image, const QString& path,
                                        Temporary temporary) {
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

    Place place;
    if (auto failure = find_place(QFile::encodeName(path), place)) return failure;
    TemporaryFile file(place.folder.get());
    if (const int error = file.create(temporary)) return cannot_create(error);
    if (place.old) take_over(file.fd(), *place.old);
    if (!write_whole(file.fd(), encoded)) return WriteFailure{Kind::cut_short, {}};
    if (const int error = file.replace(place.name)) {
        return WriteFailure{Kind::cannot_write, system_reason(error)};
    }
    return std::nullopt;
}

}  // namespace platform
