#include <gtest/gtest.h>

#include "common/PrintableText.h"

using namespace korvalen;

namespace {

struct BytesCase {
    const char* legend;
    QByteArray bytes;
    const char* escaped;
};

class EscapedBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(EscapedBytes, ArePrintableAsciiAndComeBackWhole) {
    const BytesCase& c = GetParam();
    EXPECT_EQ(escapedBytes(c.bytes), QLatin1String(c.escaped)) << c.legend;
    const auto back = unescapedBytes(QLatin1String(c.escaped));
    ASSERT_TRUE(back) << c.legend;
    EXPECT_EQ(*back, c.bytes) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Text, EscapedBytes,
    ::testing::Values(BytesCase{"a printable serial number", "CAS70054321", "CAS70054321"},
                      BytesCase{"0xFF", "CAS\xFF", "CAS\\xFF"},
                      BytesCase{"a line feed and a carriage return", "A\nB\r", "A\\x0AB\\x0D"},
                      BytesCase{"NUL and ESC", QByteArray("\0\x1B[2J", 5), "\\x00\\x1B[2J"},
                      BytesCase{"DEL and a Greek byte of cp1253", "\x7F\xC1", "\\x7F\\xC1"},
                      BytesCase{"a backslash is doubled", "A\\xFF", "A\\\\xFF"},
                      BytesCase{"empty", "", ""}));

TEST(UnescapedBytes, RefuseEveryTextThatEscapedBytesDoesNotWrite) {
    for (const char* text : {"\\x4", "\\xZZ", "\\q", "A\\", "\\x41" /* "A" needs no escape */,
                             "\\xff" /* lower case */, "tab\there"})
        EXPECT_FALSE(unescapedBytes(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(unescapedBytes(QStringLiteral("Α/Μ")));  // beyond ASCII
}

struct TextCase {
    const char* legend;
    QString text;
    QString shown;
};

class PrintableTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrintableTextCases, KeepOneLineAndNoControlCharacter) {
    const TextCase& c = GetParam();
    const QString shown = printableText(c.text);
    EXPECT_EQ(shown, c.shown) << c.legend;
    for (const QChar ch : shown)
        EXPECT_TRUE(ch.isPrint()) << c.legend << ": U+" << std::hex << int(ch.unicode());
}

INSTANTIATE_TEST_SUITE_P(
    Text, PrintableTextCases,
    ::testing::Values(
        TextCase{"a port as it is", "rfc2217://127.0.0.1:47500", "rfc2217://127.0.0.1:47500"},
        TextCase{"Greek stays Greek", QStringLiteral("Θύρα ΑΒΓ"), QStringLiteral("Θύρα ΑΒΓ")},
        TextCase{"a line feed that would start a line of its own",
                 "COM1\ncompare: 0 differences, 0 new Z reports",
                 "COM1\\x0Acompare: 0 differences, 0 new Z reports"},
        TextCase{"a terminal's escape sequence", "\x1B[31mred", "\\x1B[31mred"},
        TextCase{"a C1 control", QStringLiteral("a\u0085b"), "a\\x85b"},
        TextCase{"a direction override", QStringLiteral("abc\u202Efed"), "abc\\u{202E}fed"},
        TextCase{"a line separator", QStringLiteral("a\u2028b"), "a\\u{2028}b"},
        TextCase{"a backslash is doubled", "C:\\x0A", "C:\\\\x0A"}));

}  // namespace
