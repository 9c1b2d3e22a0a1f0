#pragma once
// What the web build's standard library (libc++ 13) lacks and shared code uses: floating-point
// std::to_chars (shortest round-trip text) and std::from_chars (general format). The web build
// includes this header before every source file. Elsewhere only tether::compat is declared (the tests
// hold it against the real std functions).
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tether::compat {

template <typename T>
T ParseFloat(const char* text, char** end) {
    if constexpr (sizeof(T) == sizeof(float))
        return std::strtof(text, end);
    else
        return std::strtod(text, end);
}

// The shortest text that reads back as the same value, fixed or scientific, whichever is shorter
// (fixed on a tie), as std::to_chars(first, last, value) writes it.
template <typename T>
std::to_chars_result ShortestToChars(char* first, char* last, T value) {
    char out[400];  // the longest fixed text: DBL_MAX, 309 digits
    size_t n = 0;
    auto put = [&](char c) { out[n++] = c; };
    if (std::isnan(value) || std::isinf(value) || value == 0) {
        const char* word = std::isnan(value) ? "nan" : std::isinf(value) ? "inf" : "0";
        if (std::signbit(value)) put('-');
        for (const char* w = word; *w; ++w) put(*w);
    } else {
        // The fewest significant digits that read back as `value`: "-d.ddde+XX".
        char sci[40];
        for (int digits = 1; digits <= 17; ++digits) {
            std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(value));
            if (ParseFloat<T>(sci, nullptr) == value) break;
        }
        const bool negative = sci[0] == '-';
        char mantissa[20];
        int count = 0;
        const char* p = sci + (negative ? 1 : 0);
        for (; *p != 'e'; ++p)
            if (*p != '.') mantissa[count++] = *p;
        const int exponent = std::atoi(p + 1);
        // Fixed: the digits with the point moved by the exponent, padded with zeros.
        char fixed[400];
        size_t f = 0;
        if (negative) fixed[f++] = '-';
        if (exponent < 0) {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = 0; i < -exponent - 1; ++i) fixed[f++] = '0';
            for (int i = 0; i < count; ++i) fixed[f++] = mantissa[i];
        } else if (exponent >= count - 1) {
            // A whole number: of the texts of this length, the exact digits are the closest to it.
            f = size_t(std::snprintf(fixed, sizeof fixed, "%.0f", double(value)));
        } else {
            for (int i = 0; i <= exponent || i < count; ++i) {
                if (i == exponent + 1) fixed[f++] = '.';
                fixed[f++] = i < count ? mantissa[i] : '0';
            }
        }
        const size_t sciLength = std::strlen(sci);
        const char* best = f <= sciLength ? fixed : sci;
        n = f <= sciLength ? f : sciLength;
        std::memcpy(out, best, n);
    }
    if (n > size_t(last - first)) return {last, std::errc::value_too_large};
    std::memcpy(first, out, n);
    return {first + n, std::errc()};
}

// Reads what std::from_chars reads in the general format: no leading space or '+', no hex prefix (a
// "0x" reads as the 0 before it). Out of range (too large, or too small to be anything but zero):
// result_out_of_range, `value` untouched.
template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    char buf[128];
    size_t len = size_t(last - first);
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (p == last ||
        !(std::isdigit((unsigned char)*p) || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) len = size_t(p - first) + 1;
    if (len >= sizeof buf) len = sizeof buf - 1;
    std::memcpy(buf, first, len);
    buf[len] = '\0';
    char* end = nullptr;
    const T parsed = ParseFloat<T>(buf, &end);
    if (end == buf) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - buf);
    bool nonzeroDigit = false;
    for (const char* d = p; d < ptr && *d != 'e' && *d != 'E'; ++d) nonzeroDigit |= *d >= '1' && *d <= '9';
    const bool word = std::isalpha((unsigned char)*p);
    if ((std::isinf(parsed) && !word) || (parsed == 0 && nonzeroDigit))
        return {ptr, std::errc::result_out_of_range};
    value = parsed;
    return {ptr, std::errc()};
}

}  // namespace tether::compat

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    return tether::compat::ShortestToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return tether::compat::ShortestToChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return tether::compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return tether::compat::FromChars(first, last, value);
}
}  // namespace std
#endif
