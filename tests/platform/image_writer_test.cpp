#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>

#include "platform/image_writer.h"
#include "platform/writer_support.h"
#include "test_support/case_name.h"
#include "test_support/full_disk.h"

namespace {

using Kind = platform::WriteFailure::Kind;
using namespace writer_test;

// The kernel's rule on links in shared folders, on for the length of a test: in a folder
// that anyone may write and that is sticky, as /tmp, a link is followed only by its owner
// and by the folder's. The setting is the whole system's, so it goes back as it was; and
// tests that run at once in other processes take turns, so that none puts it back while
// another still needs it on.
class ProtectedSymlinks {
  public:
    ProtectedSymlinks() : turn_(QDir::tempPath() + "/pintavo-protected-symlinks.lock") {
        turn_.lock();
        QFile f(kSetting);
        if (!f.open(QIODevice::ReadOnly)) return;
        previous_ = f.readAll().trimmed();
        on_ = set("1");
    }
    ~ProtectedSymlinks() {
        if (on_) set(previous_);
    }
    ProtectedSymlinks(const ProtectedSymlinks&) = delete;
    ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;

    bool on() const { return on_; }

  private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";

    static bool set(const QByteArray& value) {
        QFile f(kSetting);
        if (!f.open(QIODevice::WriteOnly) || f.write(value) != value.size()) return false;
        f.close();
        return f.error() == QFile::NoError;
    }

    QLockFile turn_;
    QByteArray previous_;
    bool on_ = false;
};

struct PlantedCase {
    const char* what;
    const char* points;  // where the planted link points, in the other user's folder
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.what;
}

class PlantedLink : public ::testing::TestWithParam<PlantedCase> {};

// A user other than the saver plants a link in a shared folder, pointing into a folder that
// only the saver may write. The kernel refuses the saver a plain open of that link, and so
// does the save: nothing is written anywhere. Once the saver owns the link, which the kernel
// then follows, the same save goes through it.
TEST_P(PlantedLink, IsRefusedAsTheKernelRefusesIt) {
    const PlantedCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "only root may turn the kernel's link rule on";
    ProtectedSymlinks rule;
    if (!rule.on()) GTEST_SKIP() << "the kernel's link rule cannot be set here";

    QTemporaryDir shared_dir, private_dir;
    const QString shared = shared_dir.path(), other = private_dir.path();
    ASSERT_EQ(chmod(name_of(shared).constData(), 01777), 0);
    const QByteArray before = "ce qui n\u2019appartient qu\u2019\u00e0 lui\n";
    const QString victim = other + "/prive.png";
    ASSERT_TRUE(put(victim, before));
    ASSERT_EQ(chown(name_of(victim).constData(), kSomeoneElse, kSomeoneElse), 0);
    ASSERT_EQ(chmod(name_of(victim).constData(), 0600), 0);
    ASSERT_EQ(chown(name_of(other).constData(), kSomeoneElse, kSomeoneElse), 0);
    const QString saved = shared + "/dessin.png";
    const QByteArray link = name_of(saved);
    ASSERT_EQ(symlink(name_of(other + "/" + c.points).constData(), link.constData()), 0);
    ASSERT_EQ(lchown(link.constData(), kNobody, kNobody), 0);
    // The rule holds on this kernel, for root too.
    ASSERT_LT(open(link.constData(), O_RDONLY | O_CLOEXEC), 0);
    ASSERT_EQ(errno, EACCES);

    const auto failure = platform::write_image(noise(), saved);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, Kind::cannot_create);
    EXPECT_EQ(failure->detail, reason(EACCES)) << failure->detail.toStdString();
    EXPECT_EQ(bytes(victim), before);
    EXPECT_EQ(entries(other), "prive.png");
    EXPECT_EQ(entries(shared), "dessin.png");

    ASSERT_EQ(lchown(link.constData(), 0, 0), 0);
    EXPECT_FALSE(platform::write_image(noise(), saved).has_value());
    EXPECT_TRUE(holds_png(other + "/" + c.points));
    EXPECT_TRUE(QFileInfo(saved).isSymLink());
    EXPECT_EQ(entries(shared), "dessin.png");
}

INSTANTIATE_TEST_SUITE_P(
    SharedFolder, PlantedLink,
    ::testing::Values(PlantedCase{"a link to the other user's file", "prive.png"},
                      PlantedCase{"a link to a name not yet taken in the other user's folder",
                                  "nouveau.png"}),
    CaseName());

struct Situation {
    const char* what;
    void (*make)(const QString& folder);  // what the folder holds before the save
    const char* kept;                     // what a failed save leaves in the folder
    const char* saved;                    // what a save that works leaves there
    const char* picture;                  // the file that holds the picture then
};

void PrintTo(const Situation& c, std::ostream* os) {
    *os << c.what;
}


class InFolder : public ::testing::TestWithParam<Situation> {};

// By either road, unnamed or named, the picture takes its name only once whole. A write
// that fails part-way, as on a full disk, leaves the folder as it was: an old file keeps
// every byte, a link the kernel follows to no file still leads to none, and no temporary
// stays behind.
TEST_P(InFolder, EitherTemporaryTakesTheNameWholeOrLeavesTheFolderAsItWas) {
    const Situation& c = GetParam();
    for (const auto temporary :
         {platform::Temporary::unnamed_where_possible, platform::Temporary::named}) {
        SCOPED_TRACE(temporary == platform::Temporary::named ? "named" : "unnamed");
        QTemporaryDir dir;
        c.make(dir.path());
        const QString target = dir.filePath("dessin.png");
        {
            FullDisk full;
            const auto failure = platform::write_image(noise(), target, temporary);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->kind, Kind::cut_short);
        }
        EXPECT_EQ(entries(dir.path()), c.kept);
        if (QFileInfo(target).isFile()) {
            EXPECT_EQ(bytes(target), kOld);
        }

        EXPECT_FALSE(platform::write_image(noise(), target, temporary).has_value());
        EXPECT_EQ(entries(dir.path()), c.saved);
        EXPECT_TRUE(holds_png(dir.filePath(c.picture)));
    }
}

// A writer killed while its bytes go to the disk leaves the folder as it was: a file it
// would have replaced, whole, and no file at all where a link leads to none. The kernel
// stops it inside write() once the file passes a size below the picture's, as a disk that
// fills would, but with a signal that it is not let to catch.
TEST_P(InFolder, AWriterKilledPartWayLeavesTheFolderAsItWas) {
    const Situation& c = GetParam();
    QTemporaryDir dir;
    const int unnamed = open(name_of(dir.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed < 0) GTEST_SKIP() << "the folder's file system makes no unnamed files";
    close(unnamed);
    c.make(dir.path());
    const QString target = dir.filePath("dessin.png");
    const QImage picture = noise();
    const qint64 size = png_of(picture).size();
    // Qt's image plugins load once, before the process splits, so that the child only writes.
    ASSERT_FALSE(QImageWriter::supportedImageFormats().isEmpty());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        const rlimit half = {rlim_t(size / 2), rlim_t(size / 2)};
        setrlimit(RLIMIT_FSIZE, &half);
        std::signal(SIGXFSZ, SIG_DFL);
        platform::write_image(picture, target);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not killed, status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(entries(dir.path()), c.kept);
    if (QFileInfo(target).isFile()) {
        EXPECT_EQ(bytes(target), kOld);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, InFolder,
    ::testing::Values(
        Situation{"a file of that name",
                  [](const QString& folder) { ASSERT_TRUE(put(folder + "/dessin.png", kOld)); },
                  "dessin.png", "dessin.png", "dessin.png"},
        Situation{"no file of that name", [](const QString&) {}, "", "dessin.png", "dessin.png"},
        Situation{"a link to no file yet",
                  [](const QString& folder) {
                      ASSERT_EQ(symlink("vrai.png", name_of(folder + "/dessin.png").constData()),
                                0);
                  },
                  "dessin.png", "dessin.png vrai.png", "vrai.png"}),
    CaseName());

namespace targets {

using Held = platform::WriteFailure::Held;

struct NotAFileCase {
    const char* what;
    // Makes the thing at the path; false where this system does not let the test make it.
    bool (*make)(const QByteArray& at);
    Held held;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
    *os << c.what;
}

bool make_socket(const QByteArray& at) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (s < 0 || std::size_t(at.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, at.constData(), std::size_t(at.size()));
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return bound;
}

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// Only a regular file is ever replaced. Whatever else the name holds, or a link leads to,
// is refused with a message that says what it is, and stays as it was: it is not even
// opened, so a program reading a FIFO gets no end of file from the save, and a device sees
// nothing of it.
TEST_P(NotAFile, IsLeftAsItIsAndNeverOpened) {
    const NotAFileCase& c = GetParam();
    for (const bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link" : "by its own name");
        QTemporaryDir dir;
        const QString thing = dir.filePath(through_link ? "chose" : "dessin.png");
        if (!c.make(name_of(thing))) GTEST_SKIP() << "cannot make " << c.what << " here";
        if (through_link) {
            ASSERT_EQ(symlink("chose", name_of(dir.filePath("dessin.png")).constData()), 0);
        }
        struct stat before;
        ASSERT_EQ(lstat(name_of(thing).constData(), &before), 0);
        const std::string listed = entries(dir.path());
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, name_of(thing).constData(), IN_ALL_EVENTS), 0);

        for (const auto temporary :
             {platform::Temporary::unnamed_where_possible, platform::Temporary::named}) {
            const auto failure =
                platform::write_image(noise(), dir.filePath("dessin.png"), temporary);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->kind, Kind::not_a_file);
            EXPECT_EQ(failure->held, c.held);
        }
        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "the save opened or changed it";
        close(watch);
        struct stat after;
        ASSERT_EQ(lstat(name_of(thing).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(entries(dir.path()), listed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, NotAFile,
    ::testing::Values(
        NotAFileCase{"a FIFO",
                     [](const QByteArray& at) { return mkfifo(at.constData(), 0644) == 0; },
                     Held::fifo},
        // The same device as /dev/null; only root may make one.
        NotAFileCase{"a device",
                     [](const QByteArray& at) {
                         return mknod(at.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                     },
                     Held::device},
        NotAFileCase{"a socket", make_socket, Held::socket},
        NotAFileCase{"a folder",
                     [](const QByteArray& at) { return mkdir(at.constData(), 0755) == 0; },
                     Held::folder}),
    CaseName());

}  // namespace targets

namespace access_rules {

// An access control list as the kernel stores it in its extended attribute: a version, then
// each entry's kind, permission bits and user or group id, in the kernel's order.
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20;
constexpr std::uint32_t kNoId = 0xffffffff;
constexpr const char* kAccess = "system.posix_acl_access";
constexpr const char* kDefault = "system.posix_acl_default";

struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id = kNoId;
};

QByteArray acl(std::initializer_list<Entry> entries) {
    QByteArray out;
    auto add = [&](auto value) {
        for (std::size_t i = 0; i < sizeof value; ++i)
            out += char((std::uint64_t(value) >> (8 * i)) & 0xff);
    };
    add(std::uint32_t(2));
    for (const Entry& e : entries) {
        add(e.tag);
        add(e.perm);
        add(e.id);
    }
    return out;
}

// The attribute's bytes, or "none" where the file has none.
QByteArray attribute(const QString& path, const char* name) {
    QByteArray value(4096, '\0');
    const ssize_t n = getxattr(name_of(path).constData(), name, value.data(), value.size());
    if (n < 0) return errno == ENODATA ? QByteArray("none") : "error: " + reason(errno).toUtf8();
    return value.left(n);
}

bool set_attribute(const QString& path, const char* name, const QByteArray& value) {
    return setxattr(name_of(path).constData(), name, value.constData(), value.size(), 0) == 0;
}

mode_t mode_of(const QString& path) {
    struct stat s = {};
    stat(name_of(path).constData(), &s);
    return s.st_mode & 07777;
}

const auto kRoads = {platform::Temporary::unnamed_where_possible, platform::Temporary::named};

const char* road(platform::Temporary t) {
    return t == platform::Temporary::named ? "named" : "unnamed";
}

// A replaced file keeps its access control list and its user extended attributes, as
// `cp --preserve` keeps them: the named user keeps access, and the group gets no more than
// its own entry, though the mode's group bits show the list's wider mask.
TEST(AccessRules, AReplacedFileKeepsItsListAndAttributes) {
    const QByteArray list =
        acl({{kUserObj, 6}, {kUser, 6, kNobody}, {kGroupObj, 4}, {kMask, 6}, {kOther, 0}});
    for (const auto temporary : kRoads) {
        SCOPED_TRACE(road(temporary));
        QTemporaryDir dir;
        const QString target = dir.filePath("dessin.png");
        ASSERT_TRUE(put(target, kOld));
        if (!set_attribute(target, kAccess, list) ||
            !set_attribute(target, "user.commentaire", "mon dessin")) {
            GTEST_SKIP() << "the file system takes no access list or user attribute here";
        }
        ASSERT_EQ(mode_of(target), 0660u);
        ASSERT_FALSE(platform::write_image(noise(), target, temporary).has_value());
        EXPECT_TRUE(holds_png(target));
        EXPECT_EQ(attribute(target, kAccess), list);
        EXPECT_EQ(attribute(target, "user.commentaire"), "mon dessin");
        EXPECT_EQ(mode_of(target), 0660u);
        EXPECT_EQ(entries(dir.path()), "dessin.png");
    }
}

// The folder's default list is for new files. A file replaced that had no list of its own
// gets none from it; a new name gets what any new file there gets, by either road, though
// the named road writes it where only the user may reach.
TEST(AccessRules, AFoldersDefaultListIsForNewFilesOnly) {
    const QByteArray inherited =
        acl({{kUserObj, 7}, {kUser, 7, kNobody}, {kGroupObj, 5}, {kMask, 7}, {kOther, 0}});
    for (const auto temporary : kRoads) {
        SCOPED_TRACE(road(temporary));
        QTemporaryDir dir;
        const QString old = dir.filePath("ancien.png");
        ASSERT_TRUE(put(old, kOld));
        ASSERT_EQ(chmod(name_of(old).constData(), 0640), 0);
        if (!set_attribute(dir.path(), kDefault, inherited)) {
            GTEST_SKIP() << "the file system takes no access list here";
        }
        const QString reference = dir.filePath("reference");
        const int made = open(name_of(reference).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
        ASSERT_GE(made, 0);
        close(made);

        ASSERT_FALSE(platform::write_image(noise(), old, temporary).has_value());
        EXPECT_EQ(attribute(old, kAccess), "none");
        EXPECT_EQ(mode_of(old), 0640u);

        const QString fresh = dir.filePath("nouveau.png");
        ASSERT_FALSE(platform::write_image(noise(), fresh, temporary).has_value());
        EXPECT_EQ(attribute(fresh, kAccess), attribute(reference, kAccess));
        EXPECT_EQ(mode_of(fresh), mode_of(reference));
        EXPECT_EQ(entries(dir.path()), "ancien.png nouveau.png reference");
    }
}

// Another user, nobody, who watches the folder and opens whatever appears in it, down into
// any folder that appears, as soon as the kernel tells of it, and reads what those files
// hold once the save is done. As the file-system user id is this thread's own, it opens
// with nobody's rights alone while the test goes on as root.
class Watcher {
  public:
    explicit Watcher(const QString& folder) : folder_(name_of(folder)) {
        thread_ = std::thread([this] { watch(); });
        while (!ready_.load())
            std::this_thread::yield();
    }
    ~Watcher() { stop(); }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Ends the watch; gives how many entries it saw appear and how many bytes it read.
    std::pair<int, qint64> stop() {
        if (thread_.joinable()) {
            stop_.store(true);
            thread_.join();
        }
        return {seen_, read_};
    }

  private:
    void open_entry(int events, const QByteArray& where, bool folder) {
        ++seen_;
        if (folder) {
            if (inotify_add_watch(events, where.constData(), IN_CREATE | IN_MOVED_TO) >= 0) {
                watched_.push_back(where);
                // What was made in it before the watch began.
                for (const QString& inner : QDir(QFile::decodeName(where))
                                                .entryList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot))
                    open_entry(events, where + "/" + name_of(inner), false);
            }
            return;
        }
        const int f = open(where.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (f >= 0) opened_.push_back(f);
    }

    void watch() {
        setfsgid(kNobody);
        setfsuid(kNobody);
        const int events = inotify_init1(IN_CLOEXEC);
        watched_.push_back(folder_);
        inotify_add_watch(events, folder_.constData(), IN_CREATE | IN_MOVED_TO);
        ready_.store(true);
        alignas(inotify_event) char buffer[8192];
        while (!stop_.load()) {
            pollfd p = {events, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(events, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                // Watches are numbered from 1 in the order they were added.
                if (e->len == 0 || e->wd < 1 || std::size_t(e->wd) > watched_.size()) continue;
                open_entry(events, watched_[std::size_t(e->wd) - 1] + "/" + e->name,
                           e->mask & IN_ISDIR);
            }
        }
        for (const int f : opened_) {
            char chunk[65536];
            for (ssize_t got; (got = ::read(f, chunk, sizeof chunk)) > 0;)
                read_ += got;
            close(f);
        }
        close(events);
    }

    QByteArray folder_;
    std::vector<QByteArray> watched_;
    std::vector<int> opened_;
    int seen_ = 0;
    qint64 read_ = 0;
    std::thread thread_;
    std::atomic<bool> ready_{false}, stop_{false};
};

// A private picture is never readable by another user while it is saved, by either road:
// neither over a file that only its owner may read, though new files may be read by anyone,
// nor under a new name where new files are private.
TEST(AccessRules, AnotherUserCannotReadThePictureWhileItIsSaved) {
    const mode_t umask_before = umask(022);
    for (const auto temporary : kRoads) {
        SCOPED_TRACE(road(temporary));
        QTemporaryDir dir;
        ASSERT_EQ(chmod(name_of(dir.path()).constData(), 0755), 0);
        const QString old = dir.filePath("prive.png");
        ASSERT_TRUE(put(old, kOld));
        ASSERT_EQ(chmod(name_of(old).constData(), 0600), 0);
        int seen = 0;
        for (int round = 0; round < 5; ++round) {
            Watcher other(dir.path());
            umask(022);
            ASSERT_FALSE(platform::write_image(noise(), old, temporary).has_value());
            umask(077);
            ASSERT_FALSE(
                platform::write_image(noise(), dir.filePath("nouveau.png"), temporary).has_value());
            const auto [appeared, read] = other.stop();
            EXPECT_EQ(read, 0);
            seen += appeared;
            ASSERT_TRUE(QFile::remove(dir.filePath("nouveau.png")));
        }
        EXPECT_GT(seen, 0) << "the other user saw nothing appear";
        EXPECT_EQ(mode_of(old), 0600u);
    }
    umask(umask_before);
}

// A read lease, which a program takes to learn when another opens the file for writing, is
// neither broken nor in the way: the old file is never opened.
TEST(AccessRules, ALeaseOnTheOldFileStaysAndTheSaveWorks) {
    QTemporaryDir dir;
    const QString target = dir.filePath("dessin.png");
    ASSERT_TRUE(put(target, kOld));
    static std::atomic<int> breaks{0};
    struct sigaction counting = {}, before = {};
    counting.sa_handler = [](int) { ++breaks; };
    ASSERT_EQ(sigaction(SIGIO, &counting, &before), 0);
    const int held = open(name_of(target).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(fcntl(held, F_SETLEASE, F_RDLCK), 0) << reason(errno).toStdString();

    EXPECT_FALSE(platform::write_image(noise(), target).has_value());
    EXPECT_TRUE(holds_png(target));
    EXPECT_EQ(fcntl(held, F_GETLEASE), F_RDLCK);
    EXPECT_EQ(breaks.load(), 0);
    fcntl(held, F_SETLEASE, F_UNLCK);
    close(held);
    sigaction(SIGIO, &before, nullptr);
}

// A folder made append-only, as `chattr +a` does, takes new files but lets none be renamed
// or removed. A new name gets the picture as an unnamed file linked in whole; a file of
// that name cannot be replaced, nor can the named road's folder go again, so neither is
// tried and the message says why. Nothing is left behind either way.
TEST(AccessRules, AFolderThatOnlyTakesNewFiles) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("ajouts");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(put(folder + "/ancien.png", kOld));
    const int readable = open(name_of(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(readable, 0);
    int flags = 0;
    if (ioctl(readable, FS_IOC_GETFLAGS, &flags) != 0) {
        close(readable);
        GTEST_SKIP() << "the file system keeps no such flags";
    }
    const int plain = flags;
    flags |= FS_APPEND_FL;
    if (ioctl(readable, FS_IOC_SETFLAGS, &flags) != 0) {
        close(readable);
        GTEST_SKIP() << "only root may make a folder append-only: " << reason(errno).toStdString();
    }
    const int unnamed = open(name_of(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed >= 0) {
        close(unnamed);
        EXPECT_FALSE(platform::write_image(noise(), folder + "/nouveau.png").has_value());
        EXPECT_TRUE(holds_png(folder + "/nouveau.png"));
    }
    for (const auto& [name, temporary] :
         {std::pair{"ancien.png", platform::Temporary::unnamed_where_possible},
          std::pair{"ancien.png", platform::Temporary::named},
          std::pair{"autre.png", platform::Temporary::named}}) {
        SCOPED_TRACE(name);
        const auto failure = platform::write_image(noise(), folder + "/" + name, temporary);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind, Kind::only_adds);
    }
    EXPECT_EQ(bytes(folder + "/ancien.png"), kOld);
    EXPECT_EQ(entries(folder), unnamed >= 0 ? "ancien.png nouveau.png" : "ancien.png");
    ioctl(readable, FS_IOC_SETFLAGS, &plain);
    close(readable);
}

}  // namespace access_rules

}  // namespace
