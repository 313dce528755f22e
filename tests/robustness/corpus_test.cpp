#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "robustness/storm.h"

namespace {

// The inputs the fuzzer found interesting, and any that once broke something, replayed as
// the fuzzer plays them: every check holds after every step and at the end.
TEST(FuzzCorpus, EveryInputStillPasses) {
    const QDir corpus(PINTAVO_FUZZ_CORPUS);
    const QStringList inputs = corpus.entryList(QDir::Files);
    for (const QString& name : inputs) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray data = f.readAll();
        storm::Driver driver;
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()),
                                            std::size_t(data.size()));
        for (long step = 0; !bytes.empty(); ++step) {
            const storm::Step s = storm::decode(bytes);
            driver.play(s);
            const std::string broken = driver.check(s.at);
            ASSERT_TRUE(broken.empty())
                << name.toStdString() << ", step " << step << ": " << broken;
        }
        const std::string image = driver.check_image();
        ASSERT_TRUE(image.empty()) << name.toStdString() << ": " << image;
    }
}

}  // namespace
