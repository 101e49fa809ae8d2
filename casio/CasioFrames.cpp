#include "casio/CasioFrames.h"

namespace korvalen {

QByteArray buildFrame(const QByteArray& controlField, const QByteArray& commandText,
                      const QByteArray& data, int& sequence, int& headLength) {
    sequence = nextFrameSequence(sequence);
    const QByteArray frame =
        wrapFrame(FrameHeaderOrder::AAFD22,
                  frameBody(sequence, framePayload(controlField, commandText + data)));
    headLength = int(frame.size() - data.size() - 1);
    return frame;
}

}  // namespace korvalen
