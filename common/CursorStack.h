#pragma once

#include <cstdint>
#include <vector>

// Cursor identifiers as the program numbers them: 0 the default cursor, -11 the hourglass.
inline constexpr std::int16_t crDefault = 0;
inline constexpr std::int16_t crHourGlass = -11;

// The application-wide cursor shown over every window while it is not the default.
std::int16_t ScreenCursor();
void SetScreenCursor(std::int16_t cursor);

// A stack of screen cursors: a long action pushes the hourglass and pops back whatever was shown.
class TMaintCursor {
  public:
    void PushCursor(std::int16_t cursor);
    void PopCursor();

    const std::vector<std::int16_t>& Cursors() const { return FCursors; }

  private:
    std::vector<std::int16_t> FCursors;
};

// The one cursor stack of the program.
extern TMaintCursor MaintCursor;
