// Runs a fuzz target without libFuzzer: over the files and folders named on the command line
// (every file of a folder, the committed corpus), or over a seeded stream of random inputs
// (--random N [--seed S]). Built with -DKORVALEN_FUZZ=ON the targets use libFuzzer's own main.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz/FuzzEventDispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int runRandom(long count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> input;
    for (long i = 0; i < count; ++i) {
        input.resize(random() % 600);
        // Mostly frame-like bytes, so the interesting paths are reached often.
        static constexpr std::uint8_t frameBytes[] = {0xAA, 0xFD, 0x22, 0x00, 0x80, 0x04, '#', '0'};
        for (auto& byte : input)
            byte = (random() % 3 == 0) ? frameBytes[random() % sizeof frameBytes]
                                       : std::uint8_t(random());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld random inputs, seed %u: no fault\n", count, seed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setEventDispatcher(new korvalen::fuzz::FuzzEventDispatcher);
    QCoreApplication app(argc, argv);
    long randomCount = 0;
    unsigned seed = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--random") && i + 1 < argc)
            randomCount = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = unsigned(std::atol(argv[++i]));
        else
            files.emplace_back(argv[i]);
    }
    QStringList paths;
    for (const std::string& name : files) {
        const QString path = QString::fromStdString(name);
        if (QFileInfo(path).isDir()) {
            // A named folder with nothing in it is a corpus that went missing, not a pass.
            const QDir folder(path);
            const QStringList names = folder.entryList(QDir::Files, QDir::Name);
            if (names.isEmpty()) {
                std::fprintf(stderr, "no inputs in %s\n", name.c_str());
                return 1;
            }
            for (const QString& file : names) paths << folder.filePath(file);
        } else {
            paths << path;
        }
    }
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        // Named before it runs, so that a failing input is known.
        std::fprintf(stderr, "%s\n", qPrintable(path));
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size()));
    }
    if (!paths.isEmpty()) std::printf("%lld inputs replayed: no fault\n", qlonglong(paths.size()));
    return randomCount > 0 ? runRandom(randomCount, seed) : 0;
}
