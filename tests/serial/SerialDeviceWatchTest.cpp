// The notice that the system's serial devices changed, on a folder of the test's own standing in
// for /dev.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "serial/SerialDeviceWatch.h"
#include "tests/serial/SerialTestSupport.h"

using namespace korvalen;

namespace {

constexpr std::chrono::milliseconds Settle{50};

bool makeNode(const QDir& dir, const QString& name) {
    QFile node(dir.filePath(name));
    return node.open(QIODevice::WriteOnly);
}

// Plugging in makes a node, its links and its permissions in a row: told once, after them.
TEST(SerialDeviceWatch, ABurstOfChangesIsToldOnceAndALaterOneAgain) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    SerialDeviceWatch watch(folder.path(), Settle);
    ASSERT_TRUE(watch.watching());
    QSignalSpy changed(&watch, &SerialDeviceWatch::changed);

    ASSERT_TRUE(makeNode(dir, QStringLiteral("ttyUSB0")));
    ASSERT_TRUE(makeNode(dir, QStringLiteral("ttyUSB1")));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("serial")));
    ASSERT_TRUE(waitReal([&] { return !changed.isEmpty(); }));
    waitReal([] { return false; }, 4 * Settle);
    EXPECT_EQ(changed.count(), 1);

    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("ttyUSB0"))));  // pulled out
    ASSERT_TRUE(waitReal([&] { return changed.count() == 2; }));
}

TEST(SerialDeviceWatch, AFolderThatIsNotThereIsNotWatched) {
    SerialDeviceWatch watch(QStringLiteral("/nonexistent/dev"), Settle);
    EXPECT_FALSE(watch.watching());
}

}  // namespace
