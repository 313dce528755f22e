// Saves a picture of noise as the program would, for tests that run the image writer in a
// process of its own, under strace or in a mount namespace: write_image_helper PATH [named].
// Ends with status 0 once saved, or 1 with the failure's reason on standard error.
#include <QCoreApplication>
#include <cstdio>

#include "platform/image_writer.h"
#include "platform/writer_support.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const auto temporary = argc > 2 && QByteArray(argv[2]) == "named"
                               ? platform::Temporary::named
                               : platform::Temporary::unnamed_where_possible;
    const auto failure =
        platform::write_image(writer_test::noise(), QFile::decodeName(argv[1]), temporary);
    if (!failure) return 0;
    std::fprintf(stderr, "%d %s\n", int(failure->kind), failure->detail.toUtf8().constData());
    return 1;
}
