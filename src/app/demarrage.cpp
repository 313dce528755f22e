#include "app/demarrage.h"

#include <sys/mman.h>
#include <unistd.h>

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

// What the libraries below Qt write straight to standard error while the display is being
// opened, as the Wayland client library does when it finds no session, goes to a file in
// memory instead, so that a program that cannot start says why in its own words only.
class erreurs_retenues {
  public:
    erreurs_retenues() {
        std::fflush(stderr);
        fichier_ = memfd_create("pintavo-stderr", MFD_CLOEXEC);
        if (fichier_ < 0) return;  // then they are not held back
        sortie_ = dup(STDERR_FILENO);
        if (sortie_ < 0 || dup2(fichier_, STDERR_FILENO) < 0) rendre(false);
    }
    ~erreurs_retenues() { rendre(true); }
    erreurs_retenues(const erreurs_retenues&) = delete;
    erreurs_retenues& operator=(const erreurs_retenues&) = delete;

    // Standard error is the program's own again; what was held goes to it, or is dropped.
    void rendre(bool envoyer) {
        if (fichier_ < 0) return;
        std::fflush(stderr);
        if (sortie_ >= 0) {
            dup2(sortie_, STDERR_FILENO);
            close(sortie_);
        }
        if (envoyer && sortie_ >= 0) {
            char morceau[4096];
            ssize_t n;
            for (off_t lu = 0; (n = pread(fichier_, morceau, sizeof morceau, lu)) > 0; lu += n) {
                if (write(STDERR_FILENO, morceau, std::size_t(n)) != n) break;
            }
        }
        close(fichier_);
        fichier_ = sortie_ = -1;
    }

  private:
    int fichier_ = -1;
    int sortie_ = -1;
};

erreurs_retenues* erreurs = nullptr;

bool dit(const QString& fragment) {
    for (const message_qt& m : retenus()) {
        if (m.text.contains(fragment)) return true;
    }
    return false;
}

// No platform could start because none reached its display: Qt's X11 platform found no X
// server, its Wayland platform no compositor, and no platform that Qt was asked for was
// missing. Any other failure is told in Qt's own words.
bool sans_affichage() {
    const bool aucun_serveur =
        dit("could not connect to display") || dit("Failed to create wl_display");
    return aucun_serveur && !dit("Could not find the Qt platform plugin");
}

// Qt's messages as its own output would show them, one line each, blank lines left out.
std::string raisons_qt() {
    std::string out;
    for (const message_qt& m : retenus()) {
        const QString prefixe = m.category.empty() || m.category == "default"
                                    ? QString()
                                    : QString::fromStdString(m.category) + ": ";
        for (const QString& ligne : m.text.split('\n', Qt::SkipEmptyParts))
            out += (prefixe + ligne.trimmed() + '\n').toStdString();
    }
    return out;
}

// Qt ends a program that cannot start its platform with an abort, which leaves a core file,
// after English messages that blame the installation. Until the platform is up, its
// messages are held back: a fatal one ends the program at once with status 1, in one line
// in French where no display could be opened, else with Qt's reasons below that line.
// Otherwise they are sent on as they came.
void retenir(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    retenus().push_back({type, context.file ? context.file : "",
                         context.function ? context.function : "",
                         context.category ? context.category : "", context.line, text});
    if (type != QtFatalMsg) return;
    if (erreurs) erreurs->rendre(false);
    if (sans_affichage()) {
        std::fputs("pintavo\u00a0: aucun affichage n\u2019a pu \u00eatre ouvert.\n", stderr);
    } else {
        std::fputs("pintavo\u00a0: Qt n\u2019a pas pu d\u00e9marrer\u00a0:\n", stderr);
        std::fputs(raisons_qt().c_str(), stderr);
    }
    std::fflush(stderr);
    // The half-built application must not be torn down.
    std::_Exit(1);
}

}  // namespace

std::unique_ptr<QApplication> demarrer_qt(int& argc, char** argv) {
    std::unique_ptr<QApplication> app;
    {
        erreurs_retenues retenues;
        erreurs = &retenues;
        const QtMessageHandler avant = qInstallMessageHandler(retenir);
        app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(avant);
        erreurs = nullptr;
    }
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
