// What an exception that stops the stand-in host's work says to its user: the program and its
// image library catch everything at their edges and report it so.
#pragma once

#include <exception>
#include <new>
#include <string>
#include <system_error>

// The exception's cause in words: memory that ran out, a refusal of the system (a thread that
// could not start), or its own text after `stopped` (what stopped, as "OpenImageIO failed").
inline std::string HostExceptionInWords(std::exception_ptr thrown, const std::string& stopped)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::system_error& failure) {
        return std::string("the system refused: ") + failure.what();
    } catch (const std::exception& failure) {
        return stopped + ": " + failure.what();
    } catch (...) {
        return stopped + " by an unknown exception";
    }
}
