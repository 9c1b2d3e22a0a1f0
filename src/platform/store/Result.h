#pragma once
// Result of an I/O operation: a value, or an error message that names the file and what went wrong.
//
// Used where the outside world can refuse (files, the save store), so that failures travel as values and
// never as exceptions across the frame loop. Reading value() of a failed result is a programmer error
// (asserted).
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tether {

struct Error {
    std::string message;
};

template <class T>
class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& {
        assert(ok() && "value() of a failed Result");
        return std::get<0>(state_);
    }
    T& value() & {
        assert(ok() && "value() of a failed Result");
        return std::get<0>(state_);
    }
    T ValueOr(T fallback) const { return ok() ? std::get<0>(state_) : std::move(fallback); }
    // Empty for a successful result.
    const std::string& error() const {
        static const std::string kNone;
        return ok() ? kNone : std::get<1>(state_).message;
    }

  private:
    std::variant<T, Error> state_;
};

template <>
class Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

  private:
    std::string error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace tether
