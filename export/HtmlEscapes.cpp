// The escapes of names in the HTML pages' text and addresses.
#include "export/HtmlEscapes.h"

#include <cstdio>

#include "export/TextWriter.h"
#include "host/StringUtils.h"

namespace {

// The first byte with a named entity. A byte indexes the table at byte - 160, so 192 gives index
// 32, "Agrave".
constexpr int32_t kFirstNamedEntity = 160;

// The HTML 4 names of the ISO 8859-1 characters 160 to 255.
constexpr const char* kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

bool IsAsciiLetterOrDigit(uint8_t c)
{
    // Uses explicit ranges, so the result does not depend on the C locale the way isalnum's does.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

const char* HtmlLatin1EntityName(uint8_t byte)
{
    // Returns null below 160. HtmlWriteChar asks only for bytes from 160 up, so it never writes a
    // null name.
    return byte >= kFirstNamedEntity ? kLatin1Entities[byte - kFirstNamedEntity] : nullptr;
}

void HtmlWriteNumericEntity(uint8_t byte, TextWriter* writer)
{
    char text[8];
    // Three zero-padded digits, so 9 gives "&#009;". The largest result, "&#255;", fits in the
    // eight bytes along with its terminator.
    std::snprintf(text, sizeof text, "&#%03d;", int(byte));
    TextWrite(writer, text);
}

void HtmlWriteChar(uint8_t byte, TextWriter* writer)
{
    switch (byte) {
    case '"':
        TextWrite(writer, "&quot;");
        return;
    case '&':
        TextWrite(writer, "&amp;");
        return;
    case '<':
        TextWrite(writer, "&lt;");
        return;
    case '>':
        TextWrite(writer, "&gt;");
        return;
    default:
        break;
    }
    // Bytes 123 to 159, from '{' through the C1 controls, become numeric entities, so '{' is
    // written as "&#123;". Other bytes below 160, the apostrophe included, pass unchanged.
    if (byte >= 123 && byte <= 159) {
        HtmlWriteNumericEntity(byte, writer);
    } else if (byte >= kFirstNamedEntity) {
        TextWriteChar(writer, '&');
        TextWrite(writer, HtmlLatin1EntityName(byte));
        TextWriteChar(writer, ';');
    } else {
        TextWriteChar(writer, char(byte));
    }
}

void HtmlWriteUrlChar(uint8_t byte, TextWriter* writer)
{
    if (IsAsciiLetterOrDigit(byte)) {
        TextWriteChar(writer, char(byte));
        return;
    }
    char text[4];
    // Four bytes hold "%", two hex digits and the terminator: a space gives "%20" and byte 233
    // gives "%e9".
    std::snprintf(text, sizeof text, "%%%02x", unsigned(byte));
    TextWrite(writer, text);
}

void HtmlWriteFolderName(const char* path, TextWriter* writer)
{
    char folder[kPathChars];
    // The folder part is escaped byte by byte, staying within kPathChars.
    PathFolder(folder, path);
    for (int32_t i = 0; folder[i] != 0 && i < kPathChars; ++i)
        HtmlWriteChar(uint8_t(folder[i]), writer);
}
