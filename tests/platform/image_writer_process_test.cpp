#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "platform/image_writer.h"
#include "platform/writer_support.h"
#include "test_support/case_name.h"

// The image writer in processes of its own: with signals sent at chosen system calls, and
// in mount namespaces of its own, without /proc or on a file system out of inodes.
namespace {

using Kind = platform::WriteFailure::Kind;
using namespace writer_test;

// Runs the program and gives its status as waitpid gives it.
int run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

bool strace_works() {
    if (QStandardPaths::findExecutable("strace").isEmpty()) return false;
    const int status = run({"strace", "-qq", "-o", "/dev/null", "true"});
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct SignalCase {
    const char* what;
    bool replaces;      // whether a file of that name is there before
    const char* road;   // the helper's temporary: "unnamed" or "named"
    const char* calls;  // the system calls at whose first the signal comes
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.what;
}

class SignalWhileNaming : public ::testing::TestWithParam<SignalCase> {};

// A signal that ends the program, sent as the picture takes its name, ends it only once
// the picture has: the folder holds the whole picture under its name and nothing else.
// strace sends the signal as the program enters the call, which the call finishes first.
TEST_P(SignalWhileNaming, EndsTheProgramOnlyOnceThePictureHasItsName) {
    const SignalCase& c = GetParam();
    if (!strace_works()) GTEST_SKIP() << "strace is missing or may not trace here";
    QTemporaryDir dir;
    const QString target = dir.filePath("dessin.png");
    if (c.replaces) {
        ASSERT_TRUE(put(target, kOld));
    }
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const std::string inject = std::string("inject=") + c.calls +
                                   ":signal=" + std::to_string(signal_number) + ":when=1";
        const int status =
            run({"strace", "-qq", "-f", "-o", "/dev/null", "-e", std::string("trace=") + c.calls,
                 "-e", inject, PINTAVO_WRITE_IMAGE_HELPER, name_of(target).toStdString(), c.road});
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(entries(dir.path()), "dessin.png");
        EXPECT_TRUE(QImage(target).convertToFormat(QImage::Format_RGB32) == noise());
        if (!c.replaces) {
            ASSERT_TRUE(QFile::remove(target));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, SignalWhileNaming,
    ::testing::Values(SignalCase{"replacing, unnamed", true, "unnamed", "linkat"},
                      SignalCase{"a new name, unnamed", false, "unnamed", "linkat"},
                      SignalCase{"replacing, named", true, "named", "rename,renameat,renameat2"},
                      SignalCase{"a new name, named", false, "named", "rename,renameat,renameat2"}),
    CaseName());

// Through a link to no file the picture takes the name that the link points to whole, by
// either road: no system call makes a file of that name before, so a program killed while
// it saves leaves not even an empty one there.
TEST(Writer, NoFileIsMadeThroughALinkToNoFileBeforeThePictureIsWhole) {
    if (!strace_works()) GTEST_SKIP() << "strace is missing or may not trace here";
    for (const char* road : {"unnamed", "named"}) {
        SCOPED_TRACE(road);
        QTemporaryDir dir;
        ASSERT_EQ(symlink("vrai.png", name_of(dir.filePath("lien.png")).constData()), 0);
        const QString calls = dir.filePath("appels");
        const int status =
            run({"strace", "-qq", "-f", "-o", name_of(calls).toStdString(), "-e",
                 "trace=open,openat,openat2,creat,mknodat", PINTAVO_WRITE_IMAGE_HELPER,
                 name_of(dir.filePath("lien.png")).toStdString(), road});
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_TRUE(holds_png(dir.filePath("vrai.png")));
        for (const QByteArray& line : bytes(calls).split('\n')) {
            const bool either = line.contains("lien.png") || line.contains("vrai.png");
            EXPECT_FALSE(either && line.contains("O_CREAT")) << line.toStdString();
        }
    }
}

// Runs `work` in a child process with mounts of its own, as root may make them, and gives
// what it returns; -1 where the child could not get them.
int in_own_mounts(const std::function<int()>& work) {
    // Qt's image plugins load once, before the process splits, so that the child only writes.
    if (QImageWriter::supportedImageFormats().isEmpty()) return -2;
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
            _exit(255);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return -3;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// The step at which the child's checks failed, 0 where none did.
int first_failing(std::initializer_list<bool> checks) {
    int step = 1;
    for (const bool ok : checks) {
        if (!ok) return step;
        ++step;
    }
    return 0;
}

// Without /proc, as in a container or a chroot that lacks it, the picture takes the named
// road and is saved as anywhere else: under a new name, over a file and through a link.
TEST(Writer, SavesWithoutProc) {
    QTemporaryDir dir;
    const QString old = dir.filePath("ancien.png");
    ASSERT_TRUE(put(old, kOld));
    ASSERT_EQ(symlink("vrai.png", name_of(dir.filePath("lien.png")).constData()), 0);
    const int failed = in_own_mounts([&] {
        if (umount2("/proc", MNT_DETACH) != 0) return 255;
        return first_failing({
            access("/proc/self/fd", F_OK) != 0,
            !platform::write_image(noise(), dir.filePath("nouveau.png")),
            !platform::write_image(noise(), old),
            !platform::write_image(noise(), dir.filePath("lien.png")),
        });
    });
    if (failed == -1) GTEST_SKIP() << "no mounts of its own may be made here";
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(entries(dir.path()), "ancien.png lien.png nouveau.png vrai.png");
    for (const char* name : {"ancien.png", "nouveau.png", "vrai.png"})
        EXPECT_TRUE(holds_png(dir.filePath(name))) << name;
}

// On a file system that has room for bytes but none for another file, the overwrite that
// needs a second file for a moment is refused with that reason, and the old file stays.
TEST(Writer, AFileSystemOutOfInodesSaysSo) {
    QTemporaryDir dir;
    const QByteArray at = name_of(dir.path());
    const int failed = in_own_mounts([&] {
        // Its root folder takes one of the few.
        if (mount("pintavo-test", at.constData(), "tmpfs", 0, "nr_inodes=4,size=64m") != 0)
            return 255;
        const QString old = dir.filePath("ancien.png");
        if (!put(old, kOld)) return 100;
        for (int i = 0; i < 10; ++i)
            put(dir.filePath(QString("plein%1").arg(i)), "x");
        const std::string before = entries(dir.path());
        const auto failure = platform::write_image(noise(), old);
        return first_failing({
            failure.has_value(),
            failure && failure->kind == Kind::no_free_file,
            bytes(old) == kOld,
            entries(dir.path()) == before,
        });
    });
    if (failed == -1) GTEST_SKIP() << "no mounts of its own may be made here";
    EXPECT_EQ(failed, 0);
}

}  // namespace
