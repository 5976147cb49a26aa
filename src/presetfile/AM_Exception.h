// The exceptions of the chunk and NKS file code. Callers at the boundary catch AM_Exception to
// treat them alike and log what(); nothing below them logs a failure.
#pragma once

#include <exception>
#include <string>

class AM_Exception : public std::exception {
public:
    explicit AM_Exception(std::string message) : message(std::move(message)) {}
    ~AM_Exception() override;
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

#define AM_DECLARE_EXCEPTION(Cls)                                                                            \
    class Cls : public AM_Exception {                                                                        \
    public:                                                                                                  \
        using AM_Exception::AM_Exception;                                                                    \
        ~Cls() override;                                                                                     \
    };

AM_DECLARE_EXCEPTION(ValueTypeException)
AM_DECLARE_EXCEPTION(ValueNotSetException)
AM_DECLARE_EXCEPTION(IndexOutOfBoundsException)
AM_DECLARE_EXCEPTION(NotStandardConformException)
AM_DECLARE_EXCEPTION(FormatException)
AM_DECLARE_EXCEPTION(NullPointerException)

#undef AM_DECLARE_EXCEPTION

// printf-style formatting of an error text (the C library's conversions, not the log's).
std::string AM_formatChunkError(const char* format, ...) __attribute__((format(printf, 1, 2)));
