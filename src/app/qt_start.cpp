#include "app/qt_start.h"

#include <QThreadPool>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A message of Qt's, kept with what its context says, so that it can be sent on later.
struct message_qt {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
    std::string avant;  // what the libraries wrote to standard error just before it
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

    // What the libraries wrote since the last call.
    std::string nouveau() {
        if (fichier_ < 0) return {};
        std::fflush(stderr);
        std::string out;
        char morceau[4096];
        for (ssize_t n; (n = pread(fichier_, morceau, sizeof morceau, lu_)) > 0; lu_ += n)
            out.append(morceau, std::size_t(n));
        return out;
    }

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
    off_t lu_ = 0;  // how much of the file nouveau has given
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

// An X server that refuses a connection gives its reason, as "Authorization required, but
// no authorization protocol specified", and the X client library writes it to standard
// error, just before Qt says that it could not connect: it goes on one line.
std::string raison_du_serveur() {
    for (const message_qt& m : retenus()) {
        if (!m.text.contains("could not connect to display")) continue;
        QString raison = QString::fromLocal8Bit(m.avant).simplified();
        return raison.toStdString();
    }
    return {};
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
                         context.category ? context.category : "", context.line, text,
                         erreurs ? erreurs->nouveau() : std::string()});
    if (type != QtFatalMsg) return;
    if (erreurs) erreurs->rendre(false);
    if (sans_affichage()) {
        const std::string raison = raison_du_serveur();
        if (raison.empty()) {
            std::fputs("pintavo\u00a0: aucun affichage n\u2019a pu \u00eatre ouvert.\n", stderr);
        } else {
            std::fprintf(stderr,
                         "pintavo\u00a0: le serveur X a refus\u00e9 la connexion\u00a0: %s\n",
                         raison.c_str());
        }
    } else {
        std::fputs("pintavo\u00a0: Qt n\u2019a pas pu d\u00e9marrer\u00a0:\n", stderr);
        std::fputs(raisons_qt().c_str(), stderr);
    }
    std::fflush(stderr);
    // The half-built application must not be torn down.
    std::_Exit(1);
}

// What the system lets the program have, where it is less than the program needs. A
// program that cannot get memory or a thread, as under a tight `ulimit`, has met a limit
// and not a fault of its own: it ends with one line and status 1, where the standard
// library would abort and leave a core file. Any other exception is a fault, and aborts.
[[noreturn]] void fin_sans_ressources() {
    const char* quoi = nullptr;
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            quoi = "la m\u00e9moire que le syst\u00e8me accorde au programme ne suffit";
        } catch (const std::system_error& erreur) {
            const int code = erreur.code().value();
            if (erreur.code().category() == std::generic_category() &&
                (code == EAGAIN || code == ENOMEM)) {
                quoi =
                    "les fils d\u2019ex\u00e9cution que le syst\u00e8me accorde au programme ne "
                    "suffisent";
            }
        } catch (...) {
        }
    }
    if (!quoi) std::abort();
    if (erreurs) erreurs->rendre(false);
    std::fprintf(stderr, "pintavo\u00a0: %s pas.\n", quoi);
    std::_Exit(1);
}

// The files that the program holds open at once: with the save dialog open, 14 (the
// display's connection, the bus's, a wake-up for each thread, the dialog's watch on
// folders and its caches), and a few more while a save writes, twice over to spare. Below
// that, the dialog or a thread's event loop would fail when the user reaches it, GLib's
// with a trap that leaves a core file: the program does not start instead. Any process may
// raise its own limit up to the system's hard limit.
constexpr rlim_t kFichiers = 32;

void exiger_des_fichiers() {
    rlimit fichiers;
    if (getrlimit(RLIMIT_NOFILE, &fichiers) != 0 || fichiers.rlim_cur >= kFichiers) return;
    if (fichiers.rlim_max >= kFichiers) {
        fichiers.rlim_cur = kFichiers;
        if (setrlimit(RLIMIT_NOFILE, &fichiers) == 0) return;
    }
    std::fprintf(stderr,
                 "pintavo\u00a0: le syst\u00e8me n\u2019accorde au programme que %llu fichiers "
                 "ouverts \u00e0 la fois, et il lui en faut %llu.\n",
                 static_cast<unsigned long long>(fichiers.rlim_max),
                 static_cast<unsigned long long>(kFichiers));
    std::exit(1);
}

// The threads that Qt starts besides the event loop's and waits on: the reader of the
// display's events, the connection to the session's bus, which the menu bar asks for and
// which hangs start-up where its thread cannot start, and the save dialog's reader of
// folders. Where the system limits processes or address space, they are tried at once
// before Qt starts: where they cannot all run, the program does not start.
constexpr int kFils = 3;

void exiger_des_fils() {
    std::mutex verrou;
    std::condition_variable fin;
    bool partir = false;
    std::vector<std::thread> fils;
    bool manque = false;
    for (int i = 0; i < kFils && !manque; ++i) {
        try {
            fils.emplace_back([&] {
                std::unique_lock attente(verrou);
                fin.wait(attente, [&] { return partir; });
            });
        } catch (const std::system_error&) {
            manque = true;
        }
    }
    {
        const std::lock_guard fini(verrou);
        partir = true;
    }
    fin.notify_all();
    for (std::thread& f : fils)
        f.join();
    if (manque) {
        std::fputs(
            "pintavo\u00a0: les fils d\u2019ex\u00e9cution que le syst\u00e8me accorde au "
            "programme ne suffisent pas.\n",
            stderr);
        std::exit(1);
    }
}

// Fits the program to an address space that the system limits, as schools and shared
// machines do (`ulimit -v`). glibc gives each thread that allocates an arena of its own,
// up to eight per processor, and each reserves 64 MiB of address space whatever it holds:
// the band threads and the save dialog's threads would take more than a limit of 1 GiB
// by their arenas alone. Two arenas, the event loop's and one that the other threads
// share, keep the program within a few hundred MiB. Qt's X11 platform maps a piece of
// the display's memory for each window's pixels, and goes on without it where the mapping
// fails only to crash later: under a limit, the pixels go to the display through its
// connection instead. A thread's stack reserves as much as the limit on the main thread's,
// 8 MiB as Debian sets it, though no thread of the program's or Qt's goes deep: under a
// limit they get the 2 MiB that glibc gives where the stack is not limited.
void tenir_dans_les_limites() {
    exiger_des_fichiers();
    rlimit processus = {RLIM_INFINITY, RLIM_INFINITY}, espace = processus;
    getrlimit(RLIMIT_NPROC, &processus);
    getrlimit(RLIMIT_AS, &espace);
    if (processus.rlim_cur != RLIM_INFINITY && espace.rlim_cur == RLIM_INFINITY) exiger_des_fils();
    if (espace.rlim_cur == RLIM_INFINITY) return;
    constexpr int kArenes = 2;
    mallopt(M_ARENA_MAX, kArenes);
    qputenv("QT_XCB_NO_MITSHM", "1");
    constexpr std::size_t kPile = 2 << 20;
    pthread_attr_t defaut;
    if (pthread_getattr_default_np(&defaut) == 0) {
        std::size_t pile = 0;
        if (pthread_attr_getstacksize(&defaut, &pile) == 0 && pile > kPile &&
            pthread_attr_setstacksize(&defaut, kPile) == 0) {
            pthread_setattr_default_np(&defaut);
        }
        pthread_attr_destroy(&defaut);
    }
    exiger_des_fils();
}

}  // namespace

std::unique_ptr<QApplication> demarrer_qt(int& argc, char** argv) {
    std::set_terminate(fin_sans_ressources);
    tenir_dans_les_limites();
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

    // Qt converts large pictures, such as the screen's for a save, on the threads of its
    // pool, and waits for each part: a part whose thread the system would not start is
    // never done, and the program hangs. Where the system limits processes or address
    // space, Qt's pool has one thread, which the program starts at the first conversion as
    // it would any, and keeps the wait short of a hang as long as that one starts.
    rlimit processus = {RLIM_INFINITY, RLIM_INFINITY}, espace = processus;
    getrlimit(RLIMIT_NPROC, &processus);
    getrlimit(RLIMIT_AS, &espace);
    if (processus.rlim_cur != RLIM_INFINITY || espace.rlim_cur != RLIM_INFINITY)
        QThreadPool::globalInstance()->setMaxThreadCount(1);

    // Qt merges pointer motions that come faster than it handles them, so that a fast
    // freehand line would cut corners and a fast drag would skip positions. Every motion is
    // an event of its own here, in the order it came. The X11 platform turns the merging on
    // as it starts, so this comes after.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    return app;
}
