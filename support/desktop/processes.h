#pragma once

#include <QProcess>
#include <QString>
#include <stdexcept>

// What the desktop sessions of the tests do with the programs they start.
namespace desktop_processes {

// A session that cannot go on ends the test that made it with the reason.
[[noreturn]] inline void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Asks the program to end, and ends it where it does not within `grace_ms`.
inline void stop(QProcess& p, int grace_ms = 3000) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(grace_ms)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

}  // namespace desktop_processes
