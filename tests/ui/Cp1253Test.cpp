/*
 * Checks the conversion between Windows-1253 bytes and QString in both directions: a table of
 * samples decoded and encoded back, characters the code page lacks, and a sweep over the 256 byte
 * values.
 */
#include <gtest/gtest.h>

#include "common/Cp1253.h"

using namespace korvalen;

namespace {

// name becomes the last part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
struct CodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

class Cp1253 : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Cp1253, DecodesAndEncodesBack) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(decodeCp1253(c.bytes), c.text);
    EXPECT_EQ(encodeCp1253(c.text), c.bytes);
}

// Nul is written as two literals because \x00A would be read as the single byte 0x0A. Its length
// is given because text taken up to the terminator would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp1253,
    ::testing::Values(CodeCase{"Ascii", QByteArray("AZ az 09 ~"), QStringLiteral("AZ az 09 ~")},
                      CodeCase{"GreekCapitals", QByteArray("\xC1\xD9\xD3", 3),
                               QStringLiteral("ΑΩΣ")},
                      CodeCase{"GreekSmallAndFinalSigma", QByteArray("\xE1\xF9\xF2\xF3", 4),
                               QStringLiteral("αωςσ")},
                      CodeCase{"Tonos", QByteArray("\xA2\xDC\xFE\xB4", 4),
                               QString::fromUtf16(u"\u0386\u03AC\u03CE\u0384")},
                      CodeCase{"Punctuation", QByteArray("\x80\x85\x96\xA0\xAF", 5),
                               QString::fromUtf16(u"\u20AC\u2026\u2013\u00A0\u2015")},
                      // Undefined bytes keep their own code points, so they survive a round trip.
                      CodeCase{"UndefinedBytes", QByteArray("\x81\x88\x9F\xAA\xD2\xFF", 6),
                               QString::fromUtf16(u"\u0081\u0088\u009F\uF8F9\uF8FA\uF8FB")},
                      CodeCase{"Nul",
                               QByteArray("\x00"
                                          "A",
                                          2),
                               QString(QChar(0)) + QLatin1Char('A')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp1253Encoding, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // Each unknown character gives exactly one byte, so three characters stay three bytes.
    EXPECT_EQ(encodeCp1253(QStringLiteral("Жx中")), QByteArray("?x?"));
}

TEST(Cp1253Encoding, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    // The counter is an int because a char could never reach 256.
    for (int b = 0; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(encodeCp1253(decodeCp1253(all)), all);
}

}  // namespace
