#pragma once

// The one road by which an exception raised in program code reaches the user.
//
// Every call from Qt into program code (control and window events, timers,
// menu items, a canvas's Open, the final-initialisation call-back) runs inside
// Guard. An exception that escapes the program code is handed to
// UnhandledException, which shows a modal message in words a user understands;
// the program then goes on running. No exception ever crosses Qt's event loop.

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

namespace fw {

// The text that the unhandled-exception routine shows for an exception.
// For an IOException it is the exception's own message, which names the file.
QString UnhandledExceptionMessage(const std::exception_ptr& error);

// The unhandled-exception routine: shows UnhandledExceptionMessage through the
// installed dialog service (fw::MessageDialog::Show) and returns. Never throws:
// if the message cannot be shown it is written to the log instead.
void UnhandledException(const std::exception_ptr& error) noexcept;

// Runs f(); an exception that escapes it goes to UnhandledException.
// Returns f's result, or `fallback` when f raised.
template <class R, class F>
R GuardValue(R fallback, F&& f) noexcept {
    try {
        return std::forward<F>(f)();
    } catch (...) {
        UnhandledException(std::current_exception());
        return fallback;
    }
}

// Runs f(); an exception that escapes it goes to UnhandledException.
// Returns true when f completed without raising.
template <class F>
bool Guard(F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (...) {
        UnhandledException(std::current_exception());
        return false;
    }
}

}  // namespace fw
