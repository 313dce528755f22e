#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include <csignal>
#include <system_error>

#include "platform/image_writer.h"
#include "support/case_name.h"
#include "support/full_disk.h"

namespace {

using Kind = platform::WriteFailure::Kind;

const uid_t kNobody = 65534;
// A user who is neither root nor nobody, for the file that a planted link points to.
const uid_t kSomeoneElse = 12345;

QByteArray name_of(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(content), content.size());
}

// Everything in the folder, hidden files included, so that no left-over goes unseen.
std::string entries(const QString& folder) {
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(' ')
        .toStdString();
}

QString reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// Noise, which PNG cannot shrink: its file is about as large as its pixels, a few
// megabytes, like a screen's picture.
QImage noise() {
    QImage image(1000, 800, QImage::Format_RGB32);
    QRandomGenerator random(7);  // the same picture on every run
    random.fillRange(reinterpret_cast<quint32*>(image.bits()), image.sizeInBytes() / 4);
    return image;
}

qint64 png_size(const QImage& image) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return encoded.size();
}

bool holds_png(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && QImageReader::imageFormat(&f) == "png";
}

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
    put(victim, before);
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

// A writer killed while its bytes go to the disk leaves the folder as it was: the file it
// would have replaced, whole, and nothing else. The kernel stops it inside write() once the
// file passes a size below the picture's, as a disk that fills would, but with a signal
// that it is not let to catch.
TEST(ImageWriter, AWriterKilledPartWayLeavesOnlyTheOldFile) {
    QTemporaryDir dir;
    const int unnamed = open(name_of(dir.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed < 0) GTEST_SKIP() << "the folder's file system makes no unnamed files";
    close(unnamed);
    const QString target = dir.filePath("dessin.png");
    const QByteArray before = "ancien\n";
    put(target, before);
    const QImage picture = noise();
    const qint64 size = png_size(picture);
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
    EXPECT_EQ(entries(dir.path()), "dessin.png");
    EXPECT_EQ(bytes(target), before);
}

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

const QByteArray kOld = "ancien\n";

class EitherTemporary : public ::testing::TestWithParam<Situation> {};

// By either road, unnamed or named, the picture takes its name only once whole. A write
// that fails part-way, as on a full disk, leaves the folder as it was: an old file keeps
// every byte, a link the kernel follows to no file still leads to none, and no temporary
// stays behind.
TEST_P(EitherTemporary, TakesTheNameWholeOrLeavesTheFolderAsItWas) {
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

INSTANTIATE_TEST_SUITE_P(
    Writer, EitherTemporary,
    ::testing::Values(Situation{"a file of that name",
                                [](const QString& folder) { put(folder + "/dessin.png", kOld); },
                                "dessin.png", "dessin.png", "dessin.png"},
                      Situation{"no file of that name", [](const QString&) {}, "", "dessin.png",
                                "dessin.png"},
                      Situation{"a link to no file yet",
                                [](const QString& folder) {
                                    ASSERT_EQ(symlink("vrai.png",
                                                      name_of(folder + "/dessin.png").constData()),
                                              0);
                                },
                                "dessin.png", "dessin.png vrai.png", "vrai.png"}),
    CaseName());

}  // namespace
