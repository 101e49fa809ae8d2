#pragma once

#include <cstdint>
#include <vector>

namespace korvalen {

// Cursor identifiers as the program numbers them: 0 the default cursor, -11 the busy one (the
// hourglass or the system's wait cursor).
namespace CursorId {
inline constexpr std::int16_t Default = 0;
inline constexpr std::int16_t Busy = -11;
}  // namespace CursorId

// The application-wide cursor shown over every window while it is not the default. It is one
// override cursor of the application; other override cursors are left as they are.
std::int16_t screenCursor();
void setScreenCursor(std::int16_t cursor);

// A stack of screen cursors: a long action pushes the hourglass and pops back whatever was shown.
class CursorStack {
  public:
    void pushCursor(std::int16_t cursor);
    void popCursor();

    const std::vector<std::int16_t>& cursors() const { return cursors_; }

  private:
    std::vector<std::int16_t> cursors_;
};

// The one cursor stack of the program.
extern CursorStack screenCursors;

}  // namespace korvalen
