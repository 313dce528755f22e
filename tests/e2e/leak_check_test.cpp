#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "e2e/colours.h"
#include "support/desktop/x_session.h"

namespace {

using namespace gestures;

// The leak reports in the sanitizer's logs whose allocation passed through the program's
// own sources; leaks of the system's libraries, reached from nothing of ours, are not ours.
QStringList own_leaks(const QString& log_dir) {
    QStringList found;
    for (const QString& name : QDir(log_dir).entryList(QDir::Files)) {
        QFile f(QDir(log_dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString report;
        bool ours = false;
        for (const QString& line : QTextStream(&f).readAll().split('\n')) {
            if (line.contains("leak of")) {
                if (ours) found << report;
                report = line;
                ours = false;
            } else if (!report.isEmpty()) {
                report += '\n' + line;
                if (line.contains(PINTAVO_SOURCE_DIR "/src/")) ours = true;
            }
        }
        if (ours) found << report;
    }
    return found;
}

// One whole session of the program built with the sanitizers: draw, move, save, clear and
// close through the window as a user would, then read the leak report it writes at exit.
TEST(LeakCheck, ASessionLeaksNothingOfItsOwn) {
#ifndef PINTAVO_SANITIZED
    GTEST_SKIP() << "only the sanitizer build reports leaks";
#endif
    QTemporaryDir dir;
    const QString logs = dir.filePath("logs");
    QDir().mkpath(logs);
    XSession x;
    ProgramWindow w(x, PINTAVO_BINARY, "Pintavo",
                    {"ASAN_OPTIONS=detect_leaks=1:log_path=" + logs + "/asan"});
    const QSize canvas = x.screen();
    const QPoint o = w.canvas_origin(canvas);

    ASSERT_TRUE(w.choose(canvas, "figures", "Rectangle"));
    w.play(drag(left, {200, 200}, {{400, 350}}), canvas);
    ASSERT_TRUE(
        w.wait_until([&](const QImage& s) { return s.pixel(o + QPoint(300, 200)) == kBlue; }));
    w.play(drag(right, {300, 200}, {{350, 260}}), canvas);
    ASSERT_TRUE(
        w.wait_until([&](const QImage& s) { return s.pixel(o + QPoint(350, 260)) == kBlue; }));
    ASSERT_TRUE(w.choose(canvas, "Enregistrer"));
    const QString saved = dir.filePath("dessin.png");
    ASSERT_TRUE(w.answer_dialog("Enregistrer", saved));
    ASSERT_TRUE(w.wait_until([&](const QImage&) { return QFile::exists(saved); }));
    ASSERT_TRUE(w.choose(canvas, "Aide", "Aide"));
    ASSERT_TRUE(w.choose(canvas, "Effacer"));
    w.close();
    ASSERT_TRUE(w.process().waitForFinished(60000));

    ASSERT_FALSE(QDir(logs).entryList(QDir::Files).isEmpty()) << "the sanitizer wrote no report";
    const QStringList leaks = own_leaks(logs);
    EXPECT_TRUE(leaks.isEmpty()) << leaks.join("\n\n").toStdString();
}

}  // namespace
