#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "test_support/case_name.h"

namespace {

const QString kNoDisplay = "pintavo\u00a0: aucun affichage n\u2019a pu \u00eatre ouvert.\n";
const QString kQtFailed = "pintavo\u00a0: Qt n\u2019a pas pu d\u00e9marrer\u00a0:\n";

struct StartFailureCase {
    const char* what;
    QStringList settings;  // "NAME=value" added to the environment
    // The whole of standard error, or where `reason` is set, its first line and a word that
    // the lines below it must hold.
    QString first_lines;
    QString reason = {};
};

void PrintTo(const StartFailureCase& c, std::ostream* os) {
    *os << c.what;
}

class StartFailure : public ::testing::TestWithParam<StartFailureCase> {};

// The real program started where Qt cannot start: it ends at once with status 1 and says
// why, instead of aborting with a core file. Where only the display is missing, that is the
// one line; the libraries' own complaints, such as the Wayland client's about a missing
// runtime folder, are not shown.
TEST_P(StartFailure, EndsWithStatusOneAndSaysWhatFailed) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"})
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
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (GetParam().reason.isEmpty()) {
        EXPECT_EQ(err, GetParam().first_lines);
    } else {
        EXPECT_TRUE(err.startsWith(GetParam().first_lines)) << err.toStdString();
        EXPECT_TRUE(err.mid(GetParam().first_lines.size()).contains(GetParam().reason))
            << err.toStdString();
        EXPECT_FALSE(err.contains("aucun affichage")) << err.toStdString();
    }
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "a core file or other left-over";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StartFailure,
    ::testing::Values(StartFailureCase{"no DISPLAY", {}, kNoDisplay},
                      // No server answers there: X servers count their displays from 0.
                      StartFailureCase{
                          "a DISPLAY that reaches no server", {"DISPLAY=:4242"}, kNoDisplay},
                      StartFailureCase{"only a Wayland display",
                                       {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
                                       kNoDisplay},
                      StartFailureCase{"Wayland asked for and no compositor",
                                       {"QT_QPA_PLATFORM=wayland", "XDG_RUNTIME_DIR=/nonexistent"},
                                       kNoDisplay},
                      // Qt's reason names the platform it could not find and those it has.
                      StartFailureCase{"a platform that Qt does not have",
                                       {"QT_QPA_PLATFORM=bogus", "DISPLAY=:4242"},
                                       kQtFailed,
                                       "\"bogus\""}),
    CaseName());

// An X server that asks for an authorisation which the program lacks refuses it, and says
// why: that reason is the one line, as the X server gave it.
TEST(StartRefused, AServerThatRefusesTheConnectionGivesItsReason) {
    QTemporaryDir dir;
    const QString cookies = dir.filePath("serveur.xauth");
    QProcess xauth;
    xauth.start("xauth", {"-f", cookies, "add", ":0", ".", "00112233445566778899aabbccddeeff"});
    ASSERT_TRUE(xauth.waitForFinished(10000));
    ASSERT_EQ(xauth.exitCode(), 0);
    QProcess server;
    server.start("Xvfb", {"-displayfd", "1", "-auth", cookies, "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray number;
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb gives no display number";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(name);
    env.insert("DISPLAY", ":" + QString::fromLatin1(number).trimmed());
    env.insert("XAUTHORITY", dir.filePath("aucune"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(PINTAVO_BINARY, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    server.terminate();
    server.waitForFinished(5000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              "pintavo\u00a0: le serveur X a refus\u00e9 la connexion\u00a0: Authorization "
              "required, but no authorization protocol specified\n");
}

}  // namespace
