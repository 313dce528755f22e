#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>

#include "e2e/colours.h"
#include "test_support/case_name.h"
#include "support/desktop/x_session.h"

// The real program under the limits that schools and shared machines set with `ulimit`
// (here prlimit): it draws, moves and saves within them, and where it cannot start, it
// says so in one line and ends with status 1, never with a crash and its core file.
namespace {

using namespace gestures;

// A user that no process of the machine runs as, so that a limit on its processes counts
// the program's threads alone.
const QString kOwnUser = "23458";

QStringList as_own_user() {
    return {"setpriv", "--reuid=" + kOwnUser, "--regid=" + kOwnUser, "--clear-groups"};
}

// Fontconfig rebuilds a font cache that it cannot load and writes what it could read back
// into the system's cache folder, which every later program on the machine then trusts: a
// program that runs out of memory while it loads the fonts would leave the desktop with
// hardly any. Under limits the program writes into a cache folder of the test's own, read
// before the system's.
class PrivateFontCache {
  public:
    PrivateFontCache() {
        // The user of its own reads the settings and writes the cache.
        chmod(QFile::encodeName(dir_.path()).constData(), 0777);
        QFile conf(dir_.filePath("fonts.conf"));
        if (conf.open(QIODevice::WriteOnly)) {
            conf.write(QString("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%1</cachedir>"
                               "<include>/etc/fonts/fonts.conf</include></fontconfig>\n")
                           .arg(dir_.path())
                           .toUtf8());
        }
        conf.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
    }
    QString setting() const { return "FONTCONFIG_FILE=" + dir_.filePath("fonts.conf"); }

  private:
    QTemporaryDir dir_;
};

// The program as the user of its own can run it: the build's folder may lie where only
// root may go, as under a home of mode 0700, so a wrapper that changes the user runs a copy
// in a folder of its own.
class RunnableCopy {
  public:
    explicit RunnableCopy(const QStringList& wrapper) {
        if (wrapper.isEmpty() || wrapper.first() != "setpriv") return;
        chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        const QString copy = dir_.filePath("pintavo");
        if (QFile::copy(PINTAVO_BINARY, copy) &&
            chmod(QFile::encodeName(copy).constData(), 0755) == 0)
            program_ = copy;
    }
    const QString& program() const { return program_; }

  private:
    QTemporaryDir dir_;
    QString program_ = PINTAVO_BINARY;
};

struct LimitCase {
    const char* what;
    QStringList wrapper;  // what runs the program under its limits
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.what;
}

// The program's screen at 1280x800, as a small laptop's.
class UnderLimits : public ::testing::TestWithParam<LimitCase> {
  protected:
    XSession x{QSize(1280, 800)};
    QTemporaryDir dir;
    PrivateFontCache fonts;

    void SetUp() override {
        // The user of its own saves into the folder, and reaches the program through it.
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    }
};

// A rectangle drawn, moved with the right button and saved: the file holds it where it
// was moved to, as the screen showed it.
TEST_P(UnderLimits, DrawsMovesAndSaves) {
    const RunnableCopy binary(GetParam().wrapper);
    ProgramWindow w(x, binary.program(), "Pintavo", {fonts.setting()}, GetParam().wrapper);
    const QSize canvas = x.screen();
    const QPoint o = w.canvas_origin(canvas);
    ASSERT_TRUE(w.choose(canvas, "figures", "Rectangle"));
    w.play(drag(left, {100, 100}, {{400, 300}}), canvas);
    ASSERT_TRUE(w.wait_until([&](const QImage& s) {
        return s.pixel(o + QPoint(100, 200)) == kBlue && s.pixel(o + QPoint(400, 200)) == kBlue;
    })) << "the rectangle was not drawn";
    w.play(drag(right, {100, 200}, {{180, 240}, {250, 300}}), canvas);
    ASSERT_TRUE(w.wait_until([&](const QImage& s) {
        return s.pixel(o + QPoint(250, 300)) == kBlue && s.pixel(o + QPoint(100, 200)) == kWhite;
    })) << "the rectangle was not moved";

    const QString path = dir.filePath("dessin.png");
    const QPoint entry =
        w.menu_entries(canvas).at(ProgramWindow::menu_index("Enregistrer")).center();
    w.click_screen(entry);
    ASSERT_TRUE(w.answer_dialog("Enregistrer", path)) << "no dialog";
    for (int i = 0; i < 100 && (!QFile::exists(path) || w.dialog_open("Enregistrer")); ++i)
        QThread::msleep(100);
    QImageReader reader(path);
    ASSERT_EQ(reader.format(), "png") << "nothing saved";
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), canvas - QSize(16, 55));
    EXPECT_EQ(w.process().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, UnderLimits,
    ::testing::Values(LimitCase{"512 MiB of address space", {"prlimit", "--as=536870912"}},
                      LimitCase{"8 processes",
                                as_own_user() + QStringList{"prlimit", "--nproc=8"}}),
    CaseName());

struct StartCase {
    const char* what;
    QStringList wrapper;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.what;
}

class StartUnderLimits : public ::testing::TestWithParam<StartCase> {};

// Under any of these limits the program either shows its window or ends with status 1
// and one line that says what it lacks. Below 128 MiB of address space the program does
// not start, as its libraries would meet failed allocations that some of them end in a
// core file; below about 80 MiB the system's loader refuses it before it runs.
TEST_P(StartUnderLimits, ShowsTheWindowOrSaysWhyInOneLine) {
    XSession x{QSize(1280, 800)};
    QTemporaryDir dir;
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const PrivateFontCache fonts;
    QProcessEnvironment env = x.environment();
    env.insert(fonts.setting().section('=', 0, 0), fonts.setting().section('=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    const QStringList& wrapper = GetParam().wrapper;
    const RunnableCopy binary(wrapper);
    p.start(wrapper.first(), wrapper.mid(1) + QStringList{binary.program()});
    ASSERT_TRUE(p.waitForStarted(5000));
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && p.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline) {
        shown = !x.run("xdotool", {"search", "--onlyvisible", "--name", "^Pintavo$"})
                     .trimmed()
                     .isEmpty();
        p.waitForFinished(200);
    }
    if (shown) {
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(10000));
        return;
    }
    ASSERT_EQ(p.state(), QProcess::NotRunning) << "neither a window nor an end";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "the program crashed";
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.startsWith("pintavo\u00a0: ")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "a core file or other left-over";
}

StartCase address_space(const char* what, const char* bytes) {
    return {what, {"prlimit", QString("--as=") + bytes}};
}

StartCase processes(const char* what, int n) {
    return {what, as_own_user() + QStringList{"prlimit", QString("--nproc=%1").arg(n)}};
}

StartCase files(const char* what, int n) {
    return {what, {"prlimit", QString("--nofile=%1").arg(n)}};
}

INSTANTIATE_TEST_SUITE_P(Limits, StartUnderLimits,
                         ::testing::Values(address_space("92 MiB", "96468992"),
                                           address_space("96 MiB", "100663296"),
                                           address_space("112 MiB", "117440512"),
                                           address_space("128 MiB", "134217728"),
                                           address_space("192 MiB", "201326592"),
                                           address_space("256 MiB", "268435456"),
                                           processes("1 process", 1), processes("2 processes", 2),
                                           processes("4 processes", 4), processes("6 processes", 6),
                                           files("8 files", 8), files("12 files", 12),
                                           files("16 files", 16), files("32 files", 32)),
                         CaseName());

}  // namespace
