/*
 * Tracks one cursor number for the whole application and mirrors it into Qt's override cursor.
 * PushCursor saves the current number before setting the new one, and PopCursor sets the saved one
 * again, so pushes and pops must pair up.
 */
#include "common/MaintCursor.h"

#include <QCursor>
#include <QGuiApplication>

TMaintCursor MaintCursor;

namespace {

std::int16_t currentScreenCursor = crDefault;

Qt::CursorShape ShapeOf(std::int16_t cursor) {
    switch (cursor) {
        case crHourGlass:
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

void ClearOverrideCursors() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

std::int16_t ScreenCursor() {
    return currentScreenCursor;
}

void SetScreenCursor(std::int16_t cursor) {
    currentScreenCursor = cursor;
    // The number is stored even without a GUI application, so ScreenCursor and the stack still
    // work there; only the display is left out.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // Qt stacks override cursors itself. Emptying that stack first leaves at most one in place,
    // and none for crDefault, which lets each widget show its own cursor.
    ClearOverrideCursors();
    if (cursor != crDefault) QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
}

void TMaintCursor::PushCursor(std::int16_t cursor) {
    FCursors.push_back(ScreenCursor());
    SetScreenCursor(cursor);
}

void TMaintCursor::PopCursor() {
    // A pop without a matching push changes nothing.
    if (FCursors.empty()) return;
    SetScreenCursor(FCursors.back());
    FCursors.pop_back();
}
