#pragma once

class QCoreApplication;

namespace korvalen::emu {

// korvalen-emu: an emulated CASIO fiscal printer on a network serial port (RFC 2217) on
// 127.0.0.1, for trying Korvalen without a printer and for end-to-end tests. Reads the options
// of `app`'s command line, prints the address to open as the first line on standard output and
// runs `app`'s event loop; returns the exit status (1 for a usage error or a port not listened
// on).
int runEmulatorCommand(QCoreApplication& app);

}  // namespace korvalen::emu
