#include "app/demarrage.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A message of Qt's, kept with what its context says, so that it can be sent on later.
struct message_qt {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

std::vector<message_qt>& retenus() {
    static std::vector<message_qt> m;
    return m;
}

// Qt ends a program whose display cannot be opened with an abort, which leaves a core file,
// after English messages that blame the installation. Until the display is open, its
// messages are held back: a fatal one means there is none, and the program ends at once
// with one line in French. Otherwise they are sent on as they came.
void retenir(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs("pintavo\u00a0: aucun affichage n\u2019a pu \u00eatre ouvert.\n", stderr);
        std::fflush(stderr);
        // The half-built application must not be torn down.
        std::_Exit(1);
    }
    retenus().push_back({type, context.file ? context.file : "",
                         context.function ? context.function : "",
                         context.category ? context.category : "", context.line, text});
}

}  // namespace

std::unique_ptr<QApplication> demarrer_qt(int& argc, char** argv) {
    const QtMessageHandler avant = qInstallMessageHandler(retenir);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(avant);
    for (const message_qt& m : retenus()) {
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(),
                                         m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
    retenus().clear();

    // Qt merges pointer motions that come faster than it handles them, so that a fast
    // freehand line would cut corners and a fast drag would skip positions. Every motion is
    // an event of its own here, in the order it came. The X11 platform turns the merging on
    // as it starts, so this comes after.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    return app;
}
