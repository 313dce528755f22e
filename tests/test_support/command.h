#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A command run to its end, as a shell would: its exit code (-1 when it did not start, did
// not finish in time or crashed) and what it wrote on both of its outputs.
struct CommandResult {
    int code = -1;
    QString output;
};

inline CommandResult run_command(
    const QString& program, const QStringList& args, int timeout_ms = 60000,
    const QString& directory = {},
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    if (!directory.isEmpty()) p.setWorkingDirectory(directory);
    p.start(program, args);
    CommandResult r;
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished(5000);
        r.output = QString::fromUtf8(p.readAll()) + "\n(did not finish in time)";
        return r;
    }
    r.output = QString::fromUtf8(p.readAll());
    if (p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
    return r;
}
