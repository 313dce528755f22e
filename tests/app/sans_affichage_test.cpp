#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/case_name.h"

namespace {

struct NoDisplayCase {
    const char* what;
    QStringList settings;  // "NAME=value" added to the environment
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.what;
}

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// The real program started where it can open no display: it ends at once with status 1 and
// says why in one line, instead of aborting with a core file.
TEST_P(NoDisplay, EndsWithStatusOneAndOneLine) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(name);
    for (const QString& s : GetParam().settings)
        env.insert(s.section('=', 0, 0), s.section('=', 1));
    QTemporaryDir dir;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(PINTAVO_BINARY, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              "pintavo\u00a0: aucun affichage n\u2019a pu \u00eatre ouvert.\n");
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "a core file or other left-over";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, NoDisplay,
    ::testing::Values(NoDisplayCase{"no DISPLAY", {}},
                      // No server answers there: X servers count their displays from 0.
                      NoDisplayCase{"a DISPLAY that reaches no server", {"DISPLAY=:4242"}},
                      NoDisplayCase{"only a Wayland display",
                                    {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}}),
    CaseName());

}  // namespace
