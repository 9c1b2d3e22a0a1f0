// The web build's stand-ins for floating-point std::to_chars / std::from_chars, held against this
// machine's real ones: the same text out, the same value, end and error back.
#include "platform/compat/StdCompat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace tether {
namespace {

// Where the stand-ins are the standard library's own functions (the web build), there is nothing to
// hold them against.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define TETHER_SKIP_WITHOUT_REAL_CHARCONV() \
    GTEST_SKIP() << "std::to_chars / from_chars are the stand-ins here"
#else
// Expands to a harmless statement, so tests can write it with a semicolon in either build. The
// other form returns from the test, so it has to come before any comparison with the real
// functions.
#define TETHER_SKIP_WITHOUT_REAL_CHARCONV() (void)0
#endif

template <typename T>
std::string Shortest(T value) {
    char buf[64];
    const auto r = compat::ShortestToChars(buf, buf + sizeof buf, value);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// Formats with the standard library's to_chars without a format or precision, which gives the
// shortest text that reads back as the same value of type T.
template <typename T>
std::string Real(T value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Compares text and not values, so a lost minus on -0 or another choice between plain and exponent
// form counts as a difference.
template <typename T>
void ExpectSameText(T value) {
    EXPECT_EQ(Shortest(value), Real(value)) << "value " << double(value);
}

TEST(StdCompatTest, ToCharsWritesTheShortestTextAsTheStandardLibraryDoes) {
    TETHER_SKIP_WITHOUT_REAL_CHARCONV();
    // Covers both zeros, whole numbers around the change from plain to exponent form, fractions,
    // the ends of the normal range and the infinities.
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              100.0,
                              1e21,
                              1e22,
                              123456789.0,
                              0.1,
                              1.5e-7,
                              1e-5,
                              0.001,
                              1234.5,
                              540.0,
                              1e15,
                              1e16,
                              1e100,
                              DBL_MAX,
                              -DBL_MAX,
                              DBL_MIN,
                              2.5,
                              0.3,
                              1.0 / 3,
                              973.6591,
                              -1e-10,
                              12e-3,
                              4503599627370496.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (double d : doubles) ExpectSameText(d);
    const float floats[] = {0.0f,    -0.0f,       1.0f,   100.0f, 540.0f,  973.6591f, 3.14159f,
                            0.1f,    1e-7f,       1e10f,  1e-3f,  FLT_MAX, FLT_MIN,   0.5f,
                            1234.5f, 16777216.0f, -2.75f, 1e38f,  9.99e-5f};
    for (float f : floats) ExpectSameText(f);
    // Values of every magnitude, in the normal range.
    std::mt19937_64 rng(7);
    // Magnitudes run from 1e-30 to just under 1e31, inside float's normal range as well, so the
    // narrowing below neither overflows nor drops to zero. The seed is fixed, so a failure comes
    // back on the next run.
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        const double d = mantissa(rng) * std::pow(10.0, exponent(rng)) * (i % 2 ? -1 : 1);
        ExpectSameText(d);
        // The narrowed value needs fewer digits than the double, so this tries the float path on
        // different texts.
        ExpectSameText(float(d));
    }
}

// The same texts on every C library the stand-ins run on (the web build's too, where nothing else checks
// them).
TEST(StdCompatTest, KnownTexts) {
    // The shorter of plain and exponent form wins, and plain wins a tie: 0.001 and 1e-03 both take
    // five characters, so 0.001 is written, while 0.00001 loses to 1e-05. Exponents have at least
    // two digits. 5e-324 is the smallest subnormal double.
    const struct {
        double value;
        const char* text;
    } doubles[] = {{100.0, "100"},
                   {1e21, "1e+21"},
                   {0.1, "0.1"},
                   {1.5e-7, "1.5e-07"},
                   {1234.5, "1234.5"},
                   {-0.0, "-0"},
                   {7002682368.0, "7002682368"},
                   {DBL_MAX, "1.7976931348623157e+308"},
                   {5e-324, "5e-324"},
                   {0.001, "0.001"},
                   {1e-5, "1e-05"}};
    for (const auto& c : doubles) EXPECT_EQ(Shortest(c.value), c.text);
    // Floats must be shortened as floats. Widened to double first, 0.1f would come out as
    // 0.10000000149011612.
    EXPECT_EQ(Shortest(540.0f), "540");
    EXPECT_EQ(Shortest(973.6591f), "973.6591");
    EXPECT_EQ(Shortest(0.1f), "0.1");
    EXPECT_EQ(Shortest(16777216.0f), "16777216");

    // Reading stops at the first character that does not fit, so 0x10 gives the 0 and 1e gives the
    // 1. A leading plus is refused with nothing read. A number out of range is still read to its
    // end, hence 5 characters for 1e400.
    const struct {
        const char* text;
        std::errc ec;
        int read;  // characters read
        double value;
    } reads[] = {{"0x10", std::errc(), 1, 0.0},
                 {"+1", std::errc::invalid_argument, 0, -42},
                 {"1e400", std::errc::result_out_of_range, 5, -42},
                 {"12abc", std::errc(), 2, 12.0},
                 {"-.5", std::errc(), 3, -0.5},
                 {"1e", std::errc(), 1, 1.0}};
    for (const auto& c : reads) {
        // A failed read must leave the variable alone, so -42 is expected back in the rows with an
        // error.
        double v = -42;
        const std::string_view t = c.text;
        const auto r = compat::FromChars(t.data(), t.data() + t.size(), v);
        EXPECT_EQ(r.ec, c.ec) << c.text;
        EXPECT_EQ(r.ptr - t.data(), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(StdCompatTest, ToCharsReportsATooSmallBuffer) {
    char buf[4];
    // The text 123.456 needs seven characters and only four are there. The error comes with the
    // end of the buffer as its pointer, as the standard has it.
    const auto r = compat::ShortestToChars(buf, buf + sizeof buf, 123.456);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

// The sign of a NaN is written too, for double and float alike.
TEST(StdCompatTest, NanIsWrittenAsAWord) {
    EXPECT_EQ(Shortest(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(Shortest(-std::numeric_limits<float>::quiet_NaN()), "-nan");
}

// Runs both parsers over the same text and compares error, end position and value. Both results
// start at -42, so a parser that writes its result on failure when the other does not is caught as
// well.
template <typename T>
void ExpectSameParse(std::string_view text) {
    T mine = T(-42), real = T(-42);
    const auto a = compat::FromChars(text.data(), text.data() + text.size(), mine);
    const auto b = std::from_chars(text.data(), text.data() + text.size(), real);
    EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
    EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << '"' << text << '"';
    // A NaN is not equal even to itself, so it needs its own check.
    if (std::isnan(real))
        EXPECT_TRUE(std::isnan(mine)) << '"' << text << '"';
    else
        EXPECT_EQ(mine, real) << '"' << text << '"';
}

// The texts mix full numbers, numbers with something left over, words in several spellings, and
// input that is refused or out of range. Each one is read as double and as float, since the range
// differs.
TEST(StdCompatTest, FromCharsReadsWhatTheStandardLibraryReads) {
    TETHER_SKIP_WITHOUT_REAL_CHARCONV();
    const char* const cases[] = {"0", "-0", "1.5", "-2", "540", "973.6591", "1e5", "1E-5", ".5", "5.", "1e",
                                 "1e+", "12abc", "3.25 ", "inf", "-inf", "infinity", "INF", "nan", "-nan",
                                 "NaN",
                                 // refused: nothing to read
                                 "", "-", "+1", " 1", "abc", "e5", ".", "-.",
                                 // hex is not read: the 0 before the x is
                                 "0x10", "-0x1p3",
                                 // out of range
                                 "1e400", "-1e400", "1e-400", "0e-400", "0.000e999"};
    for (const char* c : cases) {
        ExpectSameParse<double>(c);
        ExpectSameParse<float>(c);
    }
    // The range has to be judged for the type asked for: a double would hold this value.
    ExpectSameParse<float>("1e39");  // beyond float, within double
    // Slightly above the largest float as written, but it rounds to that float, so it must not be
    // taken for an overflow.
    ExpectSameParse<float>("3.4028235e38");
}

}  // namespace
}  // namespace tether
