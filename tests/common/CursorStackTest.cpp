#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "common/MaintCursor.h"

namespace {

TEST(MaintCursorTest, PushesAndPopsNestAndAnEmptyPopChangesNothing) {
    TMaintCursor stack;
    ASSERT_EQ(ScreenCursor(), crDefault);
    stack.PopCursor();
    EXPECT_EQ(ScreenCursor(), crDefault);

    stack.PushCursor(crHourGlass);
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    stack.PushCursor(crHourGlass);
    stack.PopCursor();
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    stack.PopCursor();
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(stack.Cursors().empty());
}

}  // namespace
