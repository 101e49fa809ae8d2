// Arbitrary printer answers through the status reading and every record decoder: short,
// malformed and oversized answers must decode to something without touching memory they don't own.
#include <cstdint>

#include "casio/CasioFp500Driver.h"
#include "casio/CasioFp700Driver.h"
#include "tests/support/TestSeams.h"

using namespace korvalen;

namespace {

// Answers every command with the fuzzer's bytes instead of talking to a line.
template <class Driver>
class AnsweringDriver : public Driver {
  public:
    using Driver::Driver;
    QByteArray answer;
    bool executeCommand(const QByteArray& cmd, const QByteArray&) override {
        if (cmd.isEmpty()) return false;
        driverState(*this).lastFrame = answer;
        const char letter = cmd[0];
        if (letter == 'I' || letter == 'L' || letter == 'N')
            driverState(*this).responseData = answer;
        else
            CasioDriverTestSeam::parseResponseStatus(
                *this, 1, answer.isEmpty() ? 0 : std::uint8_t(answer[0]) % 20, cmd);
        return true;
    }
};

template <class Driver>
void exercise(Driver& driver, const QByteArray& answer) {
    driver.answer = answer;
    deviceState(driver).lastZ = 3;
    std::vector<ZRecord> z;
    std::vector<HeaderChangeRecord> m;
    std::vector<FaultRecord> n;
    driver.readZRecords(1, 3, z);
    driver.readHeaderChanges(m);
    driver.readFaultRecords(n);
    QByteArray signature, signature2, serial;
    std::int32_t counter5 = 0, gpn = 0, zNo = 0, day = 0, total = 0, nextZ = 0;
    DateTime when = 0;
    driver.readZRecord(0, signature, signature2, counter5, gpn, when, serial, zNo);
    driver.readStatus();
    driver.readSerialNumber();
    driver.readSignatureRecord(1, signature, day, total, when, serial, nextZ);
    driverState(driver).headerSlot = std::uint8_t(answer.size() % 10);
    QByteArray lines;
    driver.getHeaderLines(lines);
    driver.toIntOrZero(answer.left(12));
    driver.deviceDateTime(answer.left(12));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* fp500 = SignatureDevice::createDevice<AnsweringDriver<CasioFp500Driver>>(nullptr);
    static auto* fp700 = SignatureDevice::createDevice<AnsweringDriver<CasioFp700Driver>>(nullptr);
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    exercise(*fp500, answer);
    exercise(*fp700, answer);
    return 0;
}
