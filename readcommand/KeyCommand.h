#pragma once

#include <QString>
#include <cstdio>

namespace korvalen {

enum class ReadExitCode : int;

// korvalen-read --new-key: writes a new Ed25519 key pair for signing images (image/SigningKey.h)
// and prints the two files and the public key's fingerprint on `out`. Done, or WriteFailed with a
// sentence on `messages` (a file that exists is never overwritten).
ReadExitCode makeKeyPair(const QString& fileName, std::FILE* out, std::FILE* messages);

}  // namespace korvalen
