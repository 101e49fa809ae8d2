/*
 * Checks that CursorStack lays its cursors over Qt's override cursors and takes off only its own.
 * The cursor is shared by the whole process, so each test has to end with none set.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "ui/CursorStack.h"

using namespace korvalen;

namespace {

TEST(CursorStackTest, PushesAndPopsNestAndAnEmptyPopChangesNothing) {
    CursorStack stack;
    ASSERT_EQ(screenCursor(), CursorId::Default);
    stack.popCursor();
    EXPECT_EQ(screenCursor(), CursorId::Default);

    stack.pushCursor(CursorId::Busy);
    EXPECT_EQ(screenCursor(), CursorId::Busy);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Busy twice needs two pops: the first leaves the wait cursor in place.
    stack.pushCursor(CursorId::Busy);
    stack.popCursor();
    EXPECT_EQ(screenCursor(), CursorId::Busy);
    stack.popCursor();
    EXPECT_EQ(screenCursor(), CursorId::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(stack.cursors().empty());
}

}  // namespace

namespace {

TEST(CursorStackTest, LeavesTheApplicationsOwnOverrideCursorsAlone) {
    // Stands for a cursor set without CursorStack; the pop must uncover it, not remove it.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    CursorStack stack;
    stack.pushCursor(CursorId::Busy);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    stack.popCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Takes off the test's own cursor, which later tests would otherwise inherit.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
