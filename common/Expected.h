#pragma once

// The program's error shapes, the one list of them; other files point here.
// - Expected<T, E> (below): a value, or why there is none. E is a sentence for the user by
//   default, or a fault a caller chooses by: DeviceFailure (the device's operations, as
//   DeviceResult, which carries the notes an operation made on the way), ArchiveFault (the
//   archive's, as ArchiveResult), WriteFailure (a file written, as WriteOutcome). Every operation
//   that can fail returns one: no bool beside a failure to ask for afterwards, no out-parameter.
// - A ...Report struct, only where a result has several outcomes, each with data of its own
//   (ReadReport, ReplayReport, VerifyReport, ...): its fields say which outcome it was.
// - Exceptions, only inside the serial layer: a port throws SerialPortError once its line is
//   gone. The link's transaction lets go of the line and passes it on; where a read starts
//   (performRead, the image's replay, the device's thread, korvalen-read's run) it is caught and
//   becomes the report. Nothing else throws but the window's Z table, whose refusals the guard
//   every handler of the window runs in catches; no exception unwinds through Qt.
// Beside the errors: what a printer says of itself (paper end, a Z report due) goes out through
// DeviceMessages as its answer is read; a record field that did not convert reads as 0 and comes
// back as a DeviceNote. Exit codes are korvalen-read's only, chosen from the reports at its edge.

#include <QString>
#include <utility>
#include <variant>

namespace korvalen {

// The error of an Expected, made with unexpected(...) so that a return statement says which side
// it fills.
template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<E> unexpected(E error) {
    return {std::move(error)};
}
inline Unexpected<QString> unexpected(const char16_t* text) {
    return {QString::fromUtf16(text)};
}

// A value, or why there is none (by default a sentence for the user or the log).
template <class T, class E = QString>
class [[nodiscard]] Expected {
  public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Expected(Unexpected<F> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    T value_or(T other) const& { return hasValue() ? value() : std::move(other); }
    T value_or(T other) && { return hasValue() ? std::move(*this).value() : std::move(other); }

    // Only when there is no value.
    const E& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, E> state_;
};

// Done, or why not.
template <class E>
class [[nodiscard]] Expected<void, E> {
  public:
    Expected() = default;
    template <class F>
    Expected(Unexpected<F> error) : error_(std::move(error.error)), failed_(true) {}

    bool hasValue() const { return !failed_; }
    explicit operator bool() const { return hasValue(); }
    const E& error() const { return error_; }

  private:
    E error_{};
    bool failed_ = false;
};

}  // namespace korvalen
