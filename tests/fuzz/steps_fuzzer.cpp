#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "robustness/storm.h"

// libFuzzer's inputs, read by the storm's step decoder and played on a fresh program each:
// every check that must hold after a step holds, and nothing crashes.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer ends the process with exit(), and a QApplication torn down
    // among the other statics by then crashes.
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    storm::Driver driver;
    std::span<const std::uint8_t> bytes(data, size);
    long step = 0;
    while (!bytes.empty()) {
        const storm::Step s = storm::decode(bytes);
        driver.play(s);
        const std::string broken = driver.check(s.at);
        if (!broken.empty()) {
            std::fprintf(stderr, "step %ld: %s\n", step, broken.c_str());
            std::abort();
        }
        ++step;
    }
    const std::string image = driver.check_image();
    if (!image.empty()) {
        std::fprintf(stderr, "after %ld steps: %s\n", step, image.c_str());
        std::abort();
    }
    return 0;
}
