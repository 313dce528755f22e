#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace platform {

// Why a picture was not written.
struct WriteFailure {
    enum class Kind {
        no_extension,    // the name gives no format
        unknown_format,  // no installed writer knows the extension
        cannot_create,   // the file cannot be made there
        not_a_file,      // the name holds something else than a file, which stays as it is
        no_free_file,    // the file system can hold no more files, though it has room for bytes
        only_adds,       // the folder lets files be added to it, but none renamed or removed
        access_rules,    // the old file's access control list cannot be given to the new one
        cut_short,       // the file could not take every byte, as on a full disk
        cannot_write,    // encoding the picture or putting the file in place failed
    };
    // What a name holds that is not a file.
    enum class Held { folder, device, fifo, socket };
    Kind kind;
    QString detail;  // the extension for an unknown format, else Qt's or the system's reason
    Held held = Held::folder;  // for not_a_file
};

// The file that holds the picture before it takes its name. Unnamed, where the file system
// makes such files and /proc lets the program give one a name, it leaves nothing behind
// even when the process is killed; named, as on other file systems, it lies in a folder of
// its own that only the user may enter, and both are removed on every failure that the
// program sees. Tests choose the named one to reach that road on any file system.
enum class Temporary { unnamed_where_possible, named };

// Writes the image to `path` in the format that the path's extension names, whatever its
// letter case, with any writer that the installed Qt plugins offer. The picture goes to a
// new file that no other user can read while it is written and that takes the name only
// once it is whole, so a failure leaves an existing file as it was and no new file behind.
// A file replaced so keeps its permissions, its access control list and its user extended
// attributes, and its owner and group where the process may give them; another hard link
// to it keeps the old picture. Only a regular file is replaced: a folder, a device, a FIFO
// or a socket of that name is left as it is, and not even opened. Symbolic links are
// followed by the kernel's rules: a link that it lets the user follow stays, and the file it
// points to is replaced or made; one that it refuses, as another user's link in a shared
// sticky folder, fails as a file that cannot be created.
std::optional<WriteFailure> write_image(const QImage& image, const QString& path,
                                        Temporary temporary = Temporary::unnamed_where_possible);

}  // namespace platform
