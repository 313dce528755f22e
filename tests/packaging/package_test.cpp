#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <memory>

#include "support/desktop/x_session.h"
#include "packaging/installed_files.h"
#include "test_support/command.h"
#include "test_support/desktop_entry.h"

namespace {

const int kMinute = 60 * 1000;

bool is_root() {
    return geteuid() == 0;
}

// Packages are installed and removed as root, or through sudo where it needs no password,
// as scripts/install-deps does.
bool can_install() {
    return is_root() || run_command("sudo", {"-n", "true"}).code == 0;
}

CommandResult as_root(const QStringList& command, int timeout_ms = 10 * kMinute) {
    QStringList args = {"DEBIAN_FRONTEND=noninteractive"};
    args += command;
    if (is_root()) return run_command("env", args, timeout_ms);
    return run_command("sudo", QStringList{"-n", "env"} + args, timeout_ms);
}

// apt waits for another developer's apt or dpkg instead of failing at once.
CommandResult apt_get(const QStringList& args) {
    return as_root(QStringList{"apt-get", "-q", "-y", "-o", "DPkg::Lock::Timeout=600"} + args);
}

// Every package that dpkg holds as installed, with its architecture.
QStringList installed_packages() {
    QStringList packages;
    const QString list =
        run_command("dpkg-query", {"-W", "-f=${db:Status-Status} ${binary:Package}\\n"}).output;
    for (const QString& line : list.split('\n'))
        if (line.startsWith("installed ")) packages << line.section(' ', 1);
    packages.sort();
    return packages;
}

bool installed(const QString& package) {
    return run_command("dpkg-query", {"-W", "-f=${db:Status-Status}", package}).output.trimmed() ==
           "installed";
}

// The files of a package as dpkg-deb lists them: regular ones, without the leading "./".
QStringList files_in(const QString& deb) {
    QStringList files;
    for (const QString& line : run_command("dpkg-deb", {"-c", deb}).output.split('\n')) {
        if (!line.startsWith('-')) continue;
        files << line.section(' ', -1).mid(2);
    }
    files.sort();
    return files;
}

// The package built once from this checkout, as make deb builds it, in a folder of its own.
// Where packages cannot be installed the whole check is skipped, and it is also skipped
// where a pintavo package is installed already, which it leaves alone.
class Package : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!can_install()) {
            skipped =
                "the package check installs packages, as root or through sudo without a "
                "password, and can do neither here";
            return;
        }
        if (installed("pintavo")) {
            skipped = "a pintavo package is installed already, and the check would replace it";
            return;
        }
        const CommandResult tools =
            run_command(PINTAVO_SOURCE_DIR "/scripts/install-deps", {"deb"}, 20 * kMinute);
        if (tools.code != 0) {
            build.output = tools.output;
            return;
        }
        out = std::make_unique<QTemporaryDir>();
        // One compiler job, so that the desktop tests beside it keep their share.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("JOBS", "1");
        build = run_command(PINTAVO_SOURCE_DIR "/scripts/build-deb", {out->path()}, 30 * kMinute,
                            {}, env);
        const QStringList debs = QDir(out->path()).entryList({"pintavo_*.deb"}, QDir::Files);
        if (debs.size() == 1) deb = out->filePath(debs.first());
    }
    static void TearDownTestSuite() { out.reset(); }

    void SetUp() override {
        if (!skipped.isEmpty()) GTEST_SKIP() << skipped.toStdString();
        ASSERT_FALSE(deb.isEmpty()) << "no package was built:\n" << build.output.toStdString();
    }

    static inline QString skipped;
    static inline std::unique_ptr<QTemporaryDir> out;
    static inline CommandResult build;
    static inline QString deb;
};

// scripts/build-deb ends with lintian, which prints every tag it finds, informational ones
// too, and fails on an error or a warning.
TEST_F(Package, LintianFindsNoErrorOrWarning) {
    EXPECT_EQ(build.code, 0) << build.output.toStdString();
    const QString lintian = build.output.section("\nBuilt ", -1);
    EXPECT_FALSE(
        lintian.contains(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)))
        << lintian.toStdString();
    const QStringList tags = lintian.split('\n').filter(QRegularExpression("^[A-Z]: "));
    std::cout << "lintian's tags: " << (tags.isEmpty() ? "none" : tags.join("\n").toStdString())
              << std::endl;
}

TEST_F(Package, HoldsWhatTheInstallPutsAndItsDocumentation) {
    QStringList expected = {"usr/share/doc/pintavo/changelog.gz",
                            "usr/share/doc/pintavo/copyright"};
    for (const QString& file : installed_files())
        expected << (file.startsWith("share/man/") ? "usr/" + file + ".gz" : "usr/" + file);
    expected.sort();
    EXPECT_EQ(files_in(deb), expected);
}

// Compiled and linked with Debian's hardening flags: the stack protector, fortified
// functions, format checks, and a read-only relocation table resolved at start.
TEST_F(Package, ProgramIsBuiltWithDebiansHardeningFlags) {
    const QStringList lines = build.output.split('\n');
    const auto line_with = [&](const QString& what) {
        for (const QString& l : lines)
            if (l.contains(what)) return l;
        return QString();
    };
    // The program's own sources compile one by one or together, as CMake is told.
    QString main_compile;
    for (const QString& l : lines)
        if (l.contains("CMakeFiles/pintavo.dir/") && l.contains(".o -c ")) main_compile = l;
    ASSERT_FALSE(main_compile.isEmpty()) << build.output.toStdString();
    for (const char* flag :
         {"-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-Wformat", "-Werror=format-security"})
        EXPECT_TRUE(main_compile.contains(flag)) << flag << " in " << main_compile.toStdString();
    const QString link = line_with(" -o pintavo ");
    for (const char* flag : {"-Wl,-z,relro", "-Wl,-z,now"})
        EXPECT_TRUE(link.contains(flag)) << flag << " in " << link.toStdString();

    QTemporaryDir unpacked;
    ASSERT_EQ(run_command("dpkg-deb", {"-x", deb, unpacked.path()}).code, 0);
    const QString program = unpacked.filePath("usr/bin/pintavo");
    const QString dynamic = run_command("readelf", {"-d", "-W", program}).output;
    EXPECT_TRUE(dynamic.contains("BIND_NOW")) << dynamic.toStdString();
    EXPECT_TRUE(dynamic.contains("PIE")) << dynamic.toStdString();
    EXPECT_TRUE(run_command("readelf", {"-l", "-W", program}).output.contains("GNU_RELRO"));
    EXPECT_TRUE(run_command("nm", {"-D", program}).output.contains("__stack_chk_fail"));
}

// apt installs the package with what it depends on; the installed program opens its window
// with the seven-entry menu and the class its desktop entry names; removing the package
// takes away every file it brought.
TEST_F(Package, InstalledProgramOpensItsWindowAndRemovalTakesEveryFile) {
    // One package check at a time on this machine, whichever checkout runs it.
    QLockFile lock("/tmp/pintavo-package-check.lock");
    lock.setStaleLockTime(0);
    ASSERT_TRUE(lock.lock());

    // However the checks below end, the package goes again, with whatever apt installed for
    // it, so that the machine is left as it was.
    const QStringList before = installed_packages();
    const auto remove = [&before] {
        QStringList brought;
        for (const QString& p : installed_packages())
            if (!before.contains(p)) brought << p;
        return brought.isEmpty() ? CommandResult{0, {}} : apt_get(QStringList{"remove"} + brought);
    };
    struct Cleanup {
        std::function<CommandResult()> remove;
        bool done = false;
        ~Cleanup() {
            if (!done) remove();
        }
    } cleanup{remove};
    const CommandResult install = apt_get({"install", "--no-install-recommends", deb});
    ASSERT_EQ(install.code, 0) << install.output.toStdString();
    ASSERT_TRUE(installed("pintavo"));
    QStringList files;
    for (const QString& path : run_command("dpkg", {"-L", "pintavo"}).output.split('\n'))
        if (QFileInfo(path).isFile()) files << path;
    EXPECT_EQ(files.size(), files_in(deb).size());

    {
        XSession x;
        ProgramWindow w(x, "/usr/bin/pintavo", "Pintavo");
        EXPECT_EQ(w.client().width(), x.screen().width());
        EXPECT_EQ(w.menu_entries(x.screen()).size(), 7u);
        const QString entry = "/usr/share/applications/" PINTAVO_APP_ID ".desktop";
        EXPECT_EQ(w.window_class(), desktop_entry_value(entry, "StartupWMClass"));
        w.close();
        ASSERT_TRUE(w.process().waitForFinished(10000));
        EXPECT_EQ(w.process().exitCode(), 0);
    }

    cleanup.done = true;
    const CommandResult removal = remove();
    ASSERT_EQ(removal.code, 0) << removal.output.toStdString();
    EXPECT_FALSE(installed("pintavo"));
    EXPECT_EQ(installed_packages(), before);
    for (const QString& path : files)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists("/usr/share/doc/pintavo"));
}

}  // namespace
