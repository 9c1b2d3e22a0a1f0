#pragma once
// What the web build's standard library (libc++ 13) lacks and shared code uses: floating-point
// std::to_chars (shortest round-trip text) and std::from_chars (general format). The web build
// includes this header before every source file; native builds never see it.
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tether::compat {

// The shortest "%.*g" text that reads back as the same value.
template <typename T>
std::to_chars_result ShortestToChars(char* first, char* last, T value) {
    char buf[40];
    int n = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        n = std::snprintf(buf, sizeof buf, "%.*g", precision, double(value));
        T back = sizeof(T) == sizeof(float) ? T(std::strtof(buf, nullptr)) : T(std::strtod(buf, nullptr));
        if (back == value || std::isnan(value)) break;
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, size_t(n));
    return {first + n, std::errc()};
}

// Accepts exactly what std::from_chars does in the general format: no leading space, no '+', no hex.
template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    char buf[128];
    const size_t len = size_t(last - first);
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (len == 0 || len >= sizeof buf || p == last || hex ||
        !(std::isdigit((unsigned char)*p) || *p == '.' || std::isalpha((unsigned char)*p)))
        return {first, std::errc::invalid_argument};
    std::memcpy(buf, first, len);
    buf[len] = '\0';
    char* end = nullptr;
    errno = 0;
    const T parsed = sizeof(T) == sizeof(float) ? T(std::strtof(buf, &end)) : T(std::strtod(buf, &end));
    if (end == buf) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - buf);
    if (errno == ERANGE && std::isinf(parsed)) return {ptr, std::errc::result_out_of_range};
    value = parsed;
    return {ptr, std::errc()};
}

}  // namespace tether::compat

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
