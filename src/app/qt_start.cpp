#include "app/qt_start.h"

#include <QThreadPool>

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <latch>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A message of Qt's, kept with what its context says, so that it can be sent on later.
struct qt_message {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
    std::string before;  // what the libraries wrote to standard error just before it
};

std::vector<qt_message>& held_messages() {
    static std::vector<qt_message> m;
    return m;
}

// What the libraries below Qt write straight to standard error while the display is being
// opened, as the Wayland client library does when it finds no session, goes to a file in
// memory instead, so that a program that cannot start says why in its own words only.
class held_stderr {
  public:
    held_stderr() {
        std::fflush(stderr);
        file_ = memfd_create("pintavo-stderr", MFD_CLOEXEC);
        if (file_ < 0) return;  // then they are not held back
        own_stderr_ = dup(STDERR_FILENO);
        if (own_stderr_ < 0 || dup2(file_, STDERR_FILENO) < 0) give_back(false);
    }
    ~held_stderr() { give_back(true); }
    held_stderr(const held_stderr&) = delete;
    held_stderr& operator=(const held_stderr&) = delete;

    // What the libraries wrote since the last call.
    std::string fresh() {
        if (file_ < 0) return {};
        std::fflush(stderr);
        std::string out;
        char chunk[4096];
        for (ssize_t n; (n = pread(file_, chunk, sizeof chunk, read_)) > 0; read_ += n)
            out.append(chunk, std::size_t(n));
        return out;
    }

    // Standard error is the program's own again; what was held goes to it, or is dropped.
    void give_back(bool send) {
        if (file_ < 0) return;
        std::fflush(stderr);
        if (own_stderr_ >= 0) {
            dup2(own_stderr_, STDERR_FILENO);
            close(own_stderr_);
        }
        if (send && own_stderr_ >= 0) {
            char chunk[4096];
            ssize_t n;
            for (off_t offset = 0; (n = pread(file_, chunk, sizeof chunk, offset)) > 0;
                 offset += n) {
                if (write(STDERR_FILENO, chunk, std::size_t(n)) != n) break;
            }
        }
        close(file_);
        file_ = own_stderr_ = -1;
    }

  private:
    int file_ = -1;
    int own_stderr_ = -1;
    off_t read_ = 0;  // how much of the file fresh has given
};

held_stderr* held = nullptr;

bool said(const QString& fragment) {
    for (const qt_message& m : held_messages()) {
        if (m.text.contains(fragment)) return true;
    }
    return false;
}

// No platform could start because none reached its display: Qt's X11 platform found no X
// server, its Wayland platform no compositor, and no platform that Qt was asked for was
// missing. Any other failure is told in Qt's own words.
bool no_display() {
    const bool no_server =
        said("could not connect to display") || said("Failed to create wl_display");
    return no_server && !said("Could not find the Qt platform plugin");
}

// An X server that refuses a connection gives its reason, as "Authorization required, but
// no authorization protocol specified", and the X client library writes it to standard
// error, just before Qt says that it could not connect: it goes on one line.
std::string server_reason() {
    for (const qt_message& m : held_messages()) {
        if (!m.text.contains("could not connect to display")) continue;
        QString reason = QString::fromLocal8Bit(m.before).simplified();
        return reason.toStdString();
    }
    return {};
}

// Qt's messages as its own output would show them, one line each, blank lines left out.
std::string qt_reasons() {
    std::string out;
    for (const qt_message& m : held_messages()) {
        const QString prefix = m.category.empty() || m.category == "default"
                                   ? QString()
                                   : QString::fromStdString(m.category) + ": ";
        for (const QString& text_line : m.text.split('\n', Qt::SkipEmptyParts))
            out += (prefix + text_line.trimmed() + '\n').toStdString();
    }
    return out;
}

// Qt ends a program that cannot start its platform with an abort, which leaves a core file,
// after English messages that blame the installation. Until the platform is up, its
// messages are held back: a fatal one ends the program at once with status 1, in one line
// in French where no display could be opened, else with Qt's reasons below that line.
// Otherwise they are sent on as they came.
void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    held_messages().push_back({type, context.file ? context.file : "",
                               context.function ? context.function : "",
                               context.category ? context.category : "", context.line, text,
                               held ? held->fresh() : std::string()});
    if (type != QtFatalMsg) return;
    if (held) held->give_back(false);
    if (no_display()) {
        const std::string reason = server_reason();
        if (reason.empty()) {
            std::fputs("pintavo\u00a0: aucun affichage n\u2019a pu \u00eatre ouvert.\n", stderr);
        } else {
            std::fprintf(stderr,
                         "pintavo\u00a0: le serveur X a refus\u00e9 la connexion\u00a0: %s\n",
                         reason.c_str());
        }
    } else {
        std::fputs("pintavo\u00a0: Qt n\u2019a pas pu d\u00e9marrer\u00a0:\n", stderr);
        std::fputs(qt_reasons().c_str(), stderr);
    }
    std::fflush(stderr);
    // The half-built application must not be torn down.
    std::_Exit(1);
}

// What the system lets the program have, where it is less than the program needs. A
// program that cannot get memory or a thread, as under a tight `ulimit`, has met a limit
// and not a fault of its own: it ends with one line and status 1, where the standard
// library would abort and leave a core file. Any other exception is a fault, and aborts.
[[noreturn]] void exit_short_of_resources() {
    const char* what = nullptr;
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            what = "la m\u00e9moire que le syst\u00e8me accorde au programme ne suffit";
        } catch (const std::system_error& error) {
            const int code = error.code().value();
            if (error.code().category() == std::generic_category() &&
                (code == EAGAIN || code == ENOMEM)) {
                what =
                    "les fils d\u2019ex\u00e9cution que le syst\u00e8me accorde au programme ne "
                    "suffisent";
            }
        } catch (...) {
        }
    }
    if (!what) std::abort();
    if (held) held->give_back(false);
    std::fprintf(stderr, "pintavo\u00a0: %s pas.\n", what);
    std::_Exit(1);
}

// The files that the program holds open at once: with the save dialog open, 14 (the
// display's connection, the bus's, a wake-up for each thread, the dialog's watch on
// folders and its caches), and a few more while a save writes, twice over to spare. Below
// that, the dialog or a thread's event loop would fail when the user reaches it, GLib's
// with a trap that leaves a core file: the program does not start instead. Any process may
// raise its own limit up to the system's hard limit.
constexpr rlim_t kOpenFiles = 32;

void require_open_files() {
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= kOpenFiles) return;
    if (files.rlim_max >= kOpenFiles) {
        files.rlim_cur = kOpenFiles;
        if (setrlimit(RLIMIT_NOFILE, &files) == 0) return;
    }
    std::fprintf(stderr,
                 "pintavo\u00a0: le syst\u00e8me n\u2019accorde au programme que %llu fichiers "
                 "ouverts \u00e0 la fois, et il lui en faut %llu.\n",
                 static_cast<unsigned long long>(files.rlim_max),
                 static_cast<unsigned long long>(kOpenFiles));
    std::exit(1);
}

// The least address space that the program starts in. Below it the libraries still load,
// but GLib, fontconfig and Qt's X11 platform meet their first failed allocations while the
// window is made, and some of those end the program with a core file (seen from 90 to 96
// MiB) rather than a message; from about 100 MiB to this, start-up ends with one line
// of its own. Where the hard limit allows, the soft one is raised to this instead.
constexpr rlim_t kAddressSpace = rlim_t{128} << 20;

void require_address_space() {
    rlimit space;
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur >= kAddressSpace) return;
    if (space.rlim_max >= kAddressSpace) {
        space.rlim_cur = kAddressSpace;
        if (setrlimit(RLIMIT_AS, &space) == 0) return;
    }
    std::fprintf(stderr,
                 "pintavo\u00a0: le syst\u00e8me n\u2019accorde au programme que %llu Mio "
                 "d\u2019adresses m\u00e9moire, et il lui en faut %llu.\n",
                 static_cast<unsigned long long>(space.rlim_max >> 20),
                 static_cast<unsigned long long>(kAddressSpace >> 20));
    std::exit(1);
}

// The threads that Qt starts besides the event loop's and waits on: the reader of the
// display's events, the connection to the session's bus, which the menu bar asks for and
// which hangs start-up where its thread cannot start, and the save dialog's reader of
// folders. Where the system limits processes to few or address space, they are tried at once
// before Qt starts: where they cannot all run, the program does not start.
constexpr int kThreads = 3;
// Linux gives every login a limit on processes, which counts threads, of half the kernel's
// own limit on threads: 4096 on a machine of 1 GiB, and more on any larger one. A limit below
// it was set on purpose, as schools and shared machines do, and is one that a few threads
// may meet.
constexpr rlim_t kFewProcesses = 4096;

void require_threads() {
    // The threads tried wait until they are told to go, so that all of them run at once.
    std::latch go(1);
    std::vector<std::thread> threads;
    bool short_of_threads = false;
    for (int i = 0; i < kThreads && !short_of_threads; ++i) {
        try {
            threads.emplace_back([&go] { go.wait(); });
        } catch (const std::system_error&) {
            short_of_threads = true;
        }
    }
    go.count_down();
    for (std::thread& f : threads)
        f.join();
    if (short_of_threads) {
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
// the strip pool's threads and the save dialog's threads would take more than a limit of 1 GiB
// by their arenas alone. Two arenas, the event loop's and one that the other threads
// share, keep the program within a few hundred MiB. Qt's X11 platform maps a piece of
// the display's memory for each window's pixels, and goes on without it where the mapping
// fails only to crash later: under a limit, the pixels go to the display through its
// connection instead. A thread's stack reserves as much as the limit on the main thread's,
// 8 MiB as Debian sets it, though no thread of the program's or Qt's goes deep: under a
// limit they get the 2 MiB that glibc gives where the stack is not limited.
//
// Gives whether the system limits processes or address space.
bool fit_within_limits() {
    require_open_files();
    require_address_space();
    rlimit processes = {RLIM_INFINITY, RLIM_INFINITY}, address_space = processes;
    getrlimit(RLIMIT_NPROC, &processes);
    getrlimit(RLIMIT_AS, &address_space);
    const bool few_processes = processes.rlim_cur < kFewProcesses;
    const bool limited_space = address_space.rlim_cur != RLIM_INFINITY;
    if (few_processes || limited_space) require_threads();
    if (!limited_space) return few_processes;
    constexpr int kArenas = 2;
    mallopt(M_ARENA_MAX, kArenas);
    qputenv("QT_XCB_NO_MITSHM", "1");
    constexpr std::size_t kStack = 2 << 20;
    pthread_attr_t defaults;
    if (pthread_getattr_default_np(&defaults) == 0) {
        std::size_t stack = 0;
        if (pthread_attr_getstacksize(&defaults, &stack) == 0 && stack > kStack &&
            pthread_attr_setstacksize(&defaults, kStack) == 0) {
            pthread_setattr_default_np(&defaults);
        }
        pthread_attr_destroy(&defaults);
    }
    return true;
}

}  // namespace

std::unique_ptr<QApplication> start_qt(int& argc, char** argv) {
    std::set_terminate(exit_short_of_resources);
    const bool limited = fit_within_limits();
    std::unique_ptr<QApplication> app;
    {
        held_stderr held_now;
        held = &held_now;
        const QtMessageHandler previous_handler = qInstallMessageHandler(hold_message);
        app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(previous_handler);
        held = nullptr;
    }
    for (const qt_message& m : held_messages()) {
        const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(),
                                         m.category.c_str());
        qt_message_output(m.type, context, m.text);
    }
    held_messages().clear();

    // Qt converts large pictures, such as the screen's for a save, on the threads of its
    // pool, and waits for each part: a part whose thread the system would not start is
    // never done, and the program hangs. Where the system limits processes to few or address
    // space, Qt's pool has one thread, which the program starts at the first conversion as
    // it would any, and keeps the wait short of a hang as long as that one starts.
    if (limited) QThreadPool::globalInstance()->setMaxThreadCount(1);

    // Qt merges pointer motions that come faster than it handles them, so that a fast
    // freehand line would cut corners and a fast drag would skip positions. Every motion is
    // an event of its own here, in the order it came. The X11 platform turns the merging on
    // as it starts, so this comes after.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    return app;
}
