/*
 * Remembers the program's screen cursor by number and shows it as an override cursor of the
 * application. Pushing saves the current number before setting the new one, and popping sets the
 * saved one again; both go through setScreenCursor.
 */
#include "ui/CursorStack.h"

#include <QCursor>
#include <QGuiApplication>

namespace korvalen {

CursorStack screenCursors;

namespace {

std::int16_t currentScreenCursor = CursorId::Default;
// True while the override cursor that setScreenCursor pushed is on the application's stack.
bool overrideCursorSet = false;

Qt::CursorShape shapeOf(std::int16_t cursor) {
    switch (cursor) {
        case CursorId::Busy:
            return Qt::WaitCursor;
        case -12:
            return Qt::DragMoveCursor;
        case -13:
            return Qt::DragCopyCursor;
        case -14:
            return Qt::ForbiddenCursor;
        case -19:
            return Qt::BusyCursor;
        case -21:
            return Qt::PointingHandCursor;
        case -4:
            return Qt::IBeamCursor;
        case -3:
            return Qt::CrossCursor;
        case -2:
            return Qt::ArrowCursor;
        case -1:
            return Qt::BlankCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// From 0 to -11 an override is pushed, from -11 to -21 it is changed in place, and back to 0 it is
// restored. So at most one override is held, however many cursors are stacked.
void showOverrideCursor(std::int16_t cursor) {
    const bool wanted = cursor != CursorId::Default;
    if (overrideCursorSet && wanted) {
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(cursor)));
    } else if (overrideCursorSet) {
        QGuiApplication::restoreOverrideCursor();
    } else if (wanted) {
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
    }
    overrideCursorSet = wanted;
}

}  // namespace

std::int16_t screenCursor() {
    return currentScreenCursor;
}

void setScreenCursor(std::int16_t cursor) {
    currentScreenCursor = cursor;
    // Without a GUI application the number is still remembered, but no cursor can be shown.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    showOverrideCursor(cursor);
}

void CursorStack::pushCursor(std::int16_t cursor) {
    cursors_.push_back(screenCursor());
    setScreenCursor(cursor);
}

void CursorStack::popCursor() {
    // A pop without a push leaves the cursor as it is.
    if (cursors_.empty()) return;
    setScreenCursor(cursors_.back());
    cursors_.pop_back();
}

}  // namespace korvalen
