// The stand-in host's texts of error made safe for one line of a terminal.
#include "hostsim/HostMessageText.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The bytes of the well-formed UTF-8 character that begins text (not empty), with its code
// point; 0 when the bytes there begin none (a stray byte, an overlong form, a surrogate).
size_t Utf8Character(std::string_view text, char32_t* code)
{
    const uint8_t lead = uint8_t(text[0]);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    // Its length from its lead byte, and the least code point of that length (a smaller one is
    // an overlong form).
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0)
        return 0;
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    char32_t value = lead & (0x7F >> length);
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = uint8_t(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

// Whether a character shows as itself on a line: not a control (C0, DEL, C1), not a line or
// paragraph separator, and not one of the bidirectional controls that reorder what follows.
bool Printable(char32_t code)
{
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0))
        return false;
    return !(code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
             (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF);
}

// The escape of a character that does not show, or of a byte that begins no character.
std::string Escape(char32_t code, bool byte)
{
    switch (code) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        break;
    }
    char text[12];
    if (byte || code < 0x80)
        std::snprintf(text, sizeof text, "\\x%02X", unsigned(code));
    else
        std::snprintf(text, sizeof text, "\\u%04X", unsigned(code));
    return text;
}

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The text as the line shows it, a character (or the escape of one) a piece, with its width.
struct Piece {
    std::string shown;
    size_t width = 0;
};
std::vector<Piece> Pieces(std::string_view text)
{
    std::vector<Piece> pieces;
    while (!text.empty()) {
        char32_t code = 0;
        size_t bytes = Utf8Character(text, &code);
        Piece piece;
        if (bytes == 0) {
            bytes = 1;
            piece.shown = Escape(uint8_t(text[0]), true);
            piece.width = piece.shown.size();
        } else if (!Printable(code)) {
            piece.shown = Escape(code, false);
            piece.width = piece.shown.size();
        } else {
            piece.shown = std::string(text.substr(0, bytes));
            piece.width = 1;
        }
        pieces.push_back(std::move(piece));
        text.remove_prefix(bytes);
    }
    return pieces;
}

}  // namespace

std::string HostMessageEscaped(std::string_view text, size_t most)
{
    std::string line;
    size_t shown = 0;
    for (const Piece& piece : Pieces(text)) {
        if (shown + piece.width > most)
            return line + "...";
        line += piece.shown;
        shown += piece.width;
    }
    return line;
}

std::string HostMessageQuote(std::string_view input)
{
    const std::vector<Piece> pieces = Pieces(input);
    size_t width = 0;
    std::string whole;
    for (const Piece& piece : pieces) {
        width += piece.width;
        whole += piece.shown;
    }
    if (width <= kHostQuoteChars)
        return whole;
    // Its start and its end, each about half: a path keeps its file's name.
    size_t first = 0, last = pieces.size();
    std::string head, tail;
    for (size_t shown = 0; shown + pieces[first].width <= kHostQuoteChars / 2; ++first) {
        shown += pieces[first].width;
        head += pieces[first].shown;
    }
    for (size_t shown = 0; last > first && shown + pieces[last - 1].width <= kHostQuoteChars / 2; --last) {
        shown += pieces[last - 1].width;
        tail.insert(0, pieces[last - 1].shown);
    }
    return head + "..." + tail;
}

std::string HostMessageReason(std::string_view told, std::string_view otherwise)
{
    while (!told.empty()) {
        const size_t end = told.find('\n');
        std::string_view line = told.substr(0, end);
        while (!line.empty() && Blank(line.front()))
            line.remove_prefix(1);
        while (!line.empty() && Blank(line.back()))
            line.remove_suffix(1);
        if (!line.empty())
            return HostMessageEscaped(line, kHostReasonChars);
        if (end == std::string_view::npos)
            break;
        told.remove_prefix(end + 1);
    }
    return HostMessageEscaped(otherwise, kHostReasonChars);
}

std::string HostMessageAboutFile(std::string_view told, std::string_view path)
{
    if (!path.empty() && told.substr(0, path.size()) == path && told.substr(path.size(), 2) == ": ")
        told.remove_prefix(path.size() + 2);
    return HostMessageEscaped(told, kHostReasonChars);
}
