#include "platform/image_writer.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Kind = WriteFailure::Kind;

QString system_reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

WriteFailure cannot_create(int error) {
    return {Kind::cannot_create, system_reason(error)};
}

// The extended attribute that holds a file's access control list.
constexpr const char* kAccessList = "system.posix_acl_access";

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

// A folder, reached from `from` as the kernel reaches it. It needs only to be searched to
// hold a new file, not read.
std::optional<WriteFailure> open_folder(int from, const QByteArray& folder, Descriptor& out) {
    out = Descriptor(openat(from, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!out) return cannot_create(errno);
    return std::nullopt;
}

// The kernel's rule on links in shared folders (fs.protected_symlinks): in a folder that
// anyone may write and that is sticky, a link is followed only by its owner and by the
// folder's. The program follows a link to no file itself, as the kernel cannot follow it
// without making the file, so it keeps the rule itself there. Without /proc the setting
// cannot be read, and the rule holds as Debian sets it.
bool may_follow(int folder, const struct stat& link) {
    char setting = '1';
    if (const Descriptor f(open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC)); f) {
        if (read(f.get(), &setting, 1) != 1) setting = '1';
    }
    if (setting == '0') return true;
    // An invalid id changes nothing and gives the file-system user id in force.
    const uid_t follower = uid_t(setfsuid(uid_t(-1)));
    struct stat shared;
    if (fstat(folder, &shared) != 0) return false;
    const mode_t anyone_sticky = S_ISVTX | S_IWOTH;
    return link.st_uid == follower || (shared.st_mode & anyone_sticky) != anyone_sticky ||
           shared.st_uid == link.st_uid;
}

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

WriteFailure not_a_file(mode_t mode) {
    using Held = WriteFailure::Held;
    const Held held = S_ISDIR(mode)    ? Held::folder
                      : S_ISFIFO(mode) ? Held::fifo
                      : S_ISSOCK(mode) ? Held::socket
                                       : Held::device;
    return {Kind::not_a_file, {}, held};
}

// Where the path leads. The kernel follows the path's links first, by its rules, without
// opening what it reaches: a device or a FIFO knows nothing of it. The links of the last
// name are then followed again one by one, to find the folder and the name of what the
// kernel reached, which must be that same file; where the kernel reached nothing, they lead
// to the name that the picture is to take, which no file is made under before the picture
// is whole. Only a regular file that the user may write is replaced: one that the user may
// not write stays as it is, though its folder would let it be replaced.
std::optional<WriteFailure> find_place(const QByteArray& path, Place& place) {
    const Descriptor reached(open(path.constData(), O_PATH | O_CLOEXEC));
    struct stat kernels = {};
    if (reached) {
        if (fstat(reached.get(), &kernels) != 0) return cannot_create(errno);
    } else if (errno != ENOENT) {
        return cannot_create(errno);
    }

    auto [folder, name] = split(path);
    if (auto failure = open_folder(AT_FDCWD, folder, place.folder)) return failure;
    for (int links = 0;; ++links) {
        if (name.isEmpty() || name == "." || name == "..") return cannot_create(EISDIR);
        struct stat own;
        if (fstatat(place.folder.get(), name.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return cannot_create(errno);
            // The file that the kernel reached was moved meanwhile; a new save finds it.
            if (reached) return cannot_create(EAGAIN);
            place.name = std::move(name);
            return std::nullopt;
        }
        if (S_ISLNK(own.st_mode)) {
            if (links == kMaxLinks) return cannot_create(ELOOP);
            if (!may_follow(place.folder.get(), own)) return cannot_create(EACCES);
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length =
                readlinkat(place.folder.get(), name.constData(), target.data(), target.size());
            if (length < 0) return cannot_create(errno);
            if (length == target.size()) return cannot_create(ENAMETOOLONG);
            target.truncate(length);
            auto [next_folder, next_name] = split(target);
            Descriptor next;
            if (auto failure = open_folder(place.folder.get(), next_folder, next)) return failure;
            place.folder = std::move(next);
            name = std::move(next_name);
            continue;
        }
        if (!reached || own.st_dev != kernels.st_dev || own.st_ino != kernels.st_ino) {
            return cannot_create(EAGAIN);
        }
        if (!S_ISREG(own.st_mode)) return not_a_file(own.st_mode);
        if (faccessat(place.folder.get(), name.constData(), W_OK, AT_EACCESS) != 0) {
            return cannot_create(errno);
        }
        place.name = std::move(name);
        place.old = own;
        return std::nullopt;
    }
}

// Whether the folder lets files be added to it but none renamed or removed, as `chattr +a`
// makes it. The flags are read through a descriptor that may read the folder; where the
// user may not read it, it is taken to be an ordinary folder.
bool only_adds(int folder) {
    const Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return readable && ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & FS_APPEND_FL) != 0;
}

// Why a file cannot be made in the folder: where the file system has room for bytes but
// for no more files, that is what the user is told, as a full disk would not explain it.
WriteFailure creation_failure(int folder, int error) {
    struct statvfs space;
    if (error == ENOSPC && fstatvfs(folder, &space) == 0 && space.f_files > 0 &&
        space.f_favail == 0) {
        return {Kind::no_free_file, system_reason(error)};
    }
    return cannot_create(error);
}

// A short name of the program's own, which any folder takes whatever the length of the
// name that the picture will replace.
QByteArray short_name() {
    return ".pintavo-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// As many names as are tried before a folder is taken to be full of them.
constexpr int kNameAttempts = 100;

// The signals whose default is to end the program, and that it may catch.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM,
                           SIGPIPE, SIGPROF, SIGXCPU, SIGVTALRM, SIGPWR,  SIGIO};

std::atomic<bool> holding{false};
std::atomic<int> held_signal{0};

// A signal that comes while the picture takes its name is kept until it has, and then ends
// the program as it would have. Whichever thread the signal reaches runs this.
void hold_signal(int signal_number) {
    held_signal.store(signal_number);
    if (holding.load()) return;
    // The name was put in place meanwhile, perhaps just before this signal was kept.
    if (const int s = held_signal.exchange(0)) {
        ::signal(s, SIG_DFL);
        raise(s);
    }
}

// Holds off, while it lives, the signals that would end the program between two steps that
// must both happen, as a link and the rename that follows it. Blocking them would not do:
// the kernel gives a signal sent to the process to any thread that does not block it, and
// Qt's threads block none. So they are caught instead, where the program has left them to
// their default, and sent again once the steps are done. Only a kill, which no program may
// catch, still comes between them.
class HeldSignals {
  public:
    HeldSignals() {
        holding.store(true);
        struct sigaction keep = {};
        keep.sa_handler = hold_signal;
        keep.sa_flags = SA_RESTART;
        sigfillset(&keep.sa_mask);
        for (std::size_t i = 0; i < std::size(kEnding); ++i) {
            struct sigaction& before = before_[i];
            installed_[i] = sigaction(kEnding[i], nullptr, &before) == 0 &&
                            before.sa_handler == SIG_DFL && !(before.sa_flags & SA_SIGINFO) &&
                            sigaction(kEnding[i], &keep, nullptr) == 0;
        }
    }
    ~HeldSignals() {
        holding.store(false);
        for (std::size_t i = 0; i < std::size(kEnding); ++i) {
            if (installed_[i]) sigaction(kEnding[i], &before_[i], nullptr);
        }
        if (const int s = held_signal.exchange(0)) raise(s);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    struct sigaction before_[std::size(kEnding)] = {};
    bool installed_[std::size(kEnding)] = {};
};

// The picture's file until it is whole. An unnamed file, where the file system makes one,
// goes with the process whatever ends it, and no other user can reach it. A named one lies
// in a folder of the program's own beside the target, which only the user may enter, and
// is made in it as any new file in the target's folder would be, by the user's umask and
// the folder's default access control list; both are removed on every failure that the
// program sees. Either takes its place in the target's folder only once whole.
class TemporaryFile {
  public:
    explicit TemporaryFile(int folder) : folder_(folder) {}
    ~TemporaryFile() {
        if (!linked_.isEmpty()) unlinkat(folder_, linked_.constData(), 0);
        remove_own_folder();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return file_.get(); }

    // What create gives where only the named road is left and it is not allowed.
    static constexpr int kNoRoad = -1;

    // Makes the file, with the mode that new files get there; gives the system's reason
    // where it cannot. The named road is taken only where `named_allowed`, as it leaves a
    // folder that the program must be able to remove.
    int create(Temporary kind, bool named_allowed) {
        if (kind == Temporary::unnamed_where_possible) {
            file_ = Descriptor(openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
            // The file gets a name through /proc, which a container or a chroot may lack.
            struct stat through_proc;
            if (file_ && fstatat(AT_FDCWD, descriptor_path(fd()).constData(), &through_proc,
                                 AT_SYMLINK_NOFOLLOW) == 0) {
                return 0;
            }
            // What file systems without unnamed files answer, and kernels before them.
            if (!file_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
            file_ = Descriptor();
        }
        if (!named_allowed) return kNoRoad;
        for (int attempt = 0; own_folder_.isEmpty(); ++attempt) {
            if (attempt == kNameAttempts) return EEXIST;
            const QByteArray name = short_name();
            if (mkdirat(folder_, name.constData(), 0700) == 0) {
                own_folder_ = name;
            } else if (errno != EEXIST) {
                return errno;
            }
        }
        inside_ = Descriptor(openat(folder_, own_folder_.constData(),
                                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inside_) return errno;
        file_ = Descriptor(
            openat(inside_.get(), kInner, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file_) return errno;
        in_own_folder_ = true;
        return 0;
    }

    // Puts the whole file in the place of `name`: where no file had that name, as a new
    // name that no other file may take meanwhile; else over the old file at once, which an
    // unnamed file can only reach through a short name of its own first. Signals that
    // would end the program wait until both steps are done.
    int replace(const QByteArray& name, bool replaces) {
        const HeldSignals held;
        if (in_own_folder_) return replace_from_own_folder(name, replaces);
        if (!replaces) {
            return linkat(AT_FDCWD, descriptor_path(fd()).constData(), folder_, name.constData(),
                          AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        }
        for (int attempt = 0; linked_.isEmpty(); ++attempt) {
            if (attempt == kNameAttempts) return EEXIST;
            const QByteArray fresh = short_name();
            if (linkat(AT_FDCWD, descriptor_path(fd()).constData(), folder_, fresh.constData(),
                       AT_SYMLINK_FOLLOW) == 0) {
                linked_ = fresh;
            } else if (errno != EEXIST) {
                return errno;
            }
        }
        if (renameat(folder_, linked_.constData(), folder_, name.constData()) != 0) {
            const int error = errno;
            unlinkat(folder_, linked_.constData(), 0);
            linked_.clear();
            return error;
        }
        linked_.clear();
        return 0;
    }

  private:
    static constexpr const char* kInner = "image";

    int replace_from_own_folder(const QByteArray& name, bool replaces) {
        int error = 0;
        if (replaces) {
            if (renameat(inside_.get(), kInner, folder_, name.constData()) != 0) error = errno;
        } else if (renameat2(inside_.get(), kInner, folder_, name.constData(), RENAME_NOREPLACE) !=
                   0) {
            error = errno;
            // File systems that cannot rename without replacing, as many over the network,
            // can still link the new name, which fails where it is taken.
            if (error == EINVAL || error == ENOSYS) {
                error =
                    linkat(inside_.get(), kInner, folder_, name.constData(), 0) == 0 ? 0 : errno;
            }
        }
        remove_own_folder();
        return error;
    }

    void remove_own_folder() {
        if (own_folder_.isEmpty()) return;
        if (inside_) unlinkat(inside_.get(), kInner, 0);
        unlinkat(folder_, own_folder_.constData(), AT_REMOVEDIR);
        own_folder_.clear();
    }

    int folder_;
    Descriptor file_;
    QByteArray linked_;      // the unnamed file's short name, while it has one
    QByteArray own_folder_;  // the named file's folder, while there is one
    Descriptor inside_;
    bool in_own_folder_ = false;
};

// The old file's extended attributes of one namespace, "user." or "system.", read through
// its path by the kernel's rules, which neither opens it nor breaks another program's lease
// on it.
std::vector<std::pair<QByteArray, QByteArray>> attributes(const QByteArray& path) {
    std::vector<std::pair<QByteArray, QByteArray>> out;
    const ssize_t size = listxattr(path.constData(), nullptr, 0);
    if (size <= 0) return out;
    QByteArray names(size, '\0');
    const ssize_t got = listxattr(path.constData(), names.data(), names.size());
    if (got <= 0) return out;
    for (const QByteArray& name : names.left(got).split('\0')) {
        if (!name.startsWith("user.") && name != kAccessList) continue;
        const ssize_t length = getxattr(path.constData(), name.constData(), nullptr, 0);
        if (length < 0) continue;
        QByteArray value(length, '\0');
        const ssize_t read_length =
            getxattr(path.constData(), name.constData(), value.data(), value.size());
        if (read_length < 0) continue;
        value.truncate(read_length);
        out.emplace_back(name, value);
    }
    return out;
}

// A replaced file's access rules, given to the new one before it takes the name: its user
// extended attributes, its owner and group where this process may give them (root both,
// and a user a group of theirs), its permissions, and its access control list. The
// attributes go first, while the user may still write the new file; the owner before the
// mode, as a change of owner clears the set-user-ID and set-group-ID bits; the list last,
// as it sets the group's bits of the mode from its mask. A list that the folder's default
// gave the new file goes where the old file had none, and one that the new file cannot
// take fails the save: the group's bits would otherwise be the old list's mask, which
// may give the group more than it had. The attributes are copied as bytes, as the kernel
// gives them, which needs no library: reading the list into a library's form only to write
// it back would change nothing.
std::optional<WriteFailure> take_over(int fd, const QByteArray& path, const struct stat& old) {
    QByteArray access_list;
    bool has_list = false;
    for (const auto& [name, value] : attributes(path)) {
        if (name == kAccessList) {
            access_list = value;
            has_list = true;
        } else {
            // As `cp --preserve` does, a user attribute that the file system will not take
            // is left out.
            [[maybe_unused]] const int kept =
                fsetxattr(fd, name.constData(), value.constData(), value.size(), 0);
        }
    }
    // The path must still lead to the file whose attributes were read.
    struct stat now;
    if (stat(path.constData(), &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
        return cannot_create(EAGAIN);
    }
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int group_only = fchown(fd, uid_t(-1), old.st_gid);
    }
    if (!has_list) fremovexattr(fd, kAccessList);
    [[maybe_unused]] const int mode = fchmod(fd, old.st_mode & 07777);
    if (has_list &&
        fsetxattr(fd, kAccessList, access_list.constData(), access_list.size(), 0) != 0) {
        return WriteFailure{Kind::access_rules, system_reason(errno)};
    }
    return std::nullopt;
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
// folder refuses for names near the system's limit, in a file that other users may read
// while it is written, and would open what the name holds, whatever it is; so the file is
// written here, unnamed or in a folder of its own, and put in the target's place once whole.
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
    const QByteArray name = QFile::encodeName(path);
    if (auto failure = find_place(name, place)) return failure;
    // A folder that keeps every name it is given takes the picture only under a new name,
    // and only as an unnamed file, which leaves nothing there if the save fails.
    const bool adds_only = only_adds(place.folder.get());
    if (adds_only && place.old) return WriteFailure{Kind::only_adds, {}};
    TemporaryFile file(place.folder.get());
    if (const int error = file.create(temporary, !adds_only)) {
        if (error == TemporaryFile::kNoRoad) return WriteFailure{Kind::only_adds, {}};
        return creation_failure(place.folder.get(), error);
    }
    if (!write_whole(file.fd(), encoded)) return WriteFailure{Kind::cut_short, {}};
    if (place.old) {
        if (auto failure = take_over(file.fd(), name, *place.old)) return failure;
    }
    if (const int error = file.replace(place.name, place.old.has_value())) {
        if (!place.old && error == EEXIST) return cannot_create(error);
        return WriteFailure{Kind::cannot_write, system_reason(error)};
    }
    return std::nullopt;
}

}  // namespace platform
