// The texts of the stand-in host's one line of error: outside input and the words of libraries
// and of the system, made safe to print on one line of a terminal and kept short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A quote of outside input (a file name, an option's value, a name read from a file) longer
// than this many characters keeps about this many: its start, "..." and its end.
constexpr size_t kHostQuoteChars = 60;
// A reason told by a library or the system is cut past this many.
constexpr size_t kHostReasonChars = 160;
// And a whole message past this many: no line of error is longer, whatever it quotes.
constexpr size_t kHostMessageChars = 360;

// The text on one line: every character that is not printable (a control byte, a byte that
// begins no well-formed UTF-8 character, a line separator or a bidirectional control) written
// as an escape (\n, \t, \x1B, \u202E), and past `most` characters cut at a character's end,
// with "..." after. Printable ASCII and well-formed UTF-8 text are kept as they are.
std::string HostMessageEscaped(std::string_view text, size_t most);

// Outside input as a message quotes it: escaped, and past kHostQuoteChars its first and last
// characters alone, about half of them each, with "..." between (a long path keeps its file's
// name).
std::string HostMessageQuote(std::string_view input);

// What a library or the system told, which may run over several lines (OpenImageIO gathers one
// line per strip that failed): its first line that says anything, escaped, and cut past
// kHostReasonChars; `otherwise` when no line says anything.
std::string HostMessageReason(std::string_view told, std::string_view otherwise);

// What the system told of a file it could not load, which may name the file first, as dlerror()
// does ("PATH: reason"): the rest, escaped and cut past kHostReasonChars (the message quotes the
// file already).
std::string HostMessageAboutFile(std::string_view told, std::string_view path);
