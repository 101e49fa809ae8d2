// Arbitrary printer answers through the status reading and every record decoder: short,
// malformed and oversized answers must decode to something without touching memory they don't own.
#include <cstdint>

#include "casio/TCasioFP500DM.h"
#include "casio/TCasioFP700DM.h"

namespace {

// Answers every command with the fuzzer's bytes instead of talking to a line.
template <class Driver>
class AnsweringDriver : public Driver {
  public:
    using Driver::Driver;
    QByteArray answer;
    bool ExecuteCommand(const QByteArray& Cmd, const QByteArray&) override {
        if (Cmd.isEmpty()) return false;
        this->FLastFrame = answer;
        const char letter = Cmd[0];
        if (letter == 'I' || letter == 'L' || letter == 'N')
            this->FResponseData = answer;
        else
            this->ParseResponseStatus(1, answer.isEmpty() ? 0 : std::uint8_t(answer[0]) % 20, Cmd);
        return true;
    }
};

template <class Driver>
void Exercise(Driver& driver, const QByteArray& answer) {
    driver.answer = answer;
    driver.FLastZ = 3;
    TZData z;
    TMData m;
    TNData n;
    driver.ReadZRecords(1, 3, z);
    driver.ReadHeaderChanges(m);
    driver.ReadFaultRecords(n);
    QByteArray signature, signature2, serial;
    std::int32_t counter5 = 0, gpn = 0, zNo = 0, day = 0, total = 0, nextZ = 0;
    TDateTime when = 0;
    driver.ReadZRecord(0, signature, signature2, counter5, gpn, when, serial, zNo);
    driver.ReadStatus();
    driver.ReadSerialNumber();
    driver.ReadSignatureRecord(1, signature, day, total, when, serial, nextZ);
    driver.FHeaderSlot = std::uint8_t(answer.size() % 10);
    QByteArray lines;
    driver.GetHeaderLines(lines);
    driver.StrToIntSafe(answer.left(12));
    driver.DeviceDateTime(answer.left(12));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* fp500 = TDigitalSignDM::CreateDevice<AnsweringDriver<TCasioFP500DM>>(nullptr);
    static auto* fp700 = TDigitalSignDM::CreateDevice<AnsweringDriver<TCasioFP700DM>>(nullptr);
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    Exercise(*fp500, answer);
    Exercise(*fp700, answer);
    return 0;
}
