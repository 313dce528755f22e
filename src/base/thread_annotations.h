#pragma once

// Which mutex guards which data, and which functions take, hold or let go of it, said where
// Clang's thread-safety analysis (-Wthread-safety) checks every access at compile time. GCC
// has no such analysis, and the attributes come to nothing there.
#if defined(__clang__)
#define PINTAVO_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define PINTAVO_THREAD_ATTRIBUTE(x)
#endif

// A class whose objects are mutexes, or a scoped lock that holds one for its lifetime.
#define CAPABILITY(name) PINTAVO_THREAD_ATTRIBUTE(capability(name))
#define SCOPED_CAPABILITY PINTAVO_THREAD_ATTRIBUTE(scoped_lockable)
// Data that is read or written only with the mutex held.
#define GUARDED_BY(mutex) PINTAVO_THREAD_ATTRIBUTE(guarded_by(mutex))
// A function called with the mutex held, and that leaves it so.
#define REQUIRES(...) PINTAVO_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function that takes the mutex, or lets it go; with no argument, the object's own.
#define ACQUIRE(...) PINTAVO_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) PINTAVO_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) PINTAVO_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) PINTAVO_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
// A function called without the mutex, as one that takes it itself.
#define EXCLUDES(...) PINTAVO_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// A mutex that is taken, where both are, after the other; Clang checks this only with
// -Wthread-safety-beta, so for now it tells the reader.
#define ACQUIRED_AFTER(...) PINTAVO_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
