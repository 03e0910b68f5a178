// Strings in the Windows-1252 code page, length-prefixed strings and paths.
#include "host/StringUtils.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Scans for a terminator give up after this many characters, so a string without one within reach
// is treated as this long.
constexpr int32_t kMaxStringScan = 32767;
// The most characters a length-prefixed string can hold, since its length is a single byte.
constexpr int32_t kMaxPStringChars = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the part of a path before which its last separator lies; -1 when it has none.
int32_t PathLastSeparator(const char* path)
{
    // Stays -1 when no separator turns up before the terminator or before kMaxStringScan
    // characters.
    int32_t last = -1;
    for (int32_t i = 0; path[i] != 0 && i < kMaxStringScan; ++i)
        if (PathIsSeparator(path[i]))
            last = i;
    return last;
}

// Copies n characters and a terminator, cut to kPathChars - 1 characters; memmove lets out and s
// overlap.
void CopyPrefix(char* out, const char* s, int32_t n)
{
    if (n > kPathChars - 1)
        n = kPathChars - 1;
    std::memmove(out, s, size_t(n));
    out[n] = 0;
}

}  // namespace

bool PathIsSeparator(char c) { return c == '\\' || c == '/'; }

// A null string counts as empty.
int32_t StrLenBounded(const char* s)
{
    if (!s)
        return 0;
    int32_t n = 0;
    while (n < kMaxStringScan && s[n] != 0)
        ++n;
    return n;
}

// Cuts src to capacity - 1 characters and always terminates: with capacity 4, "hello" becomes
// "hel". A null src gives an empty string.
char* StrCopy(char* dest, const char* src, int32_t capacity)
{
    if (!dest || capacity < 1)
        return dest;
    int32_t n = StrLenBounded(src);
    if (n > capacity - 1)
        n = capacity - 1;
    std::memmove(dest, src ? src : "", size_t(n));
    dest[n] = 0;
    return dest;
}

char* StrAppend(char* dest, const char* src, int32_t capacity)
{
    if (!dest || capacity < 1)
        return dest;
    const int32_t used = StrLenBounded(dest);
    // When dest's length already reaches capacity, dest is cut to capacity - 1 characters and
    // nothing is appended.
    if (used >= capacity) {
        dest[capacity - 1] = 0;
        return dest;
    }
    // Only the room left after the current text is offered: with capacity 8 and "abc", at most 4
    // characters are added.
    StrCopy(dest + used, src, capacity - used);
    return dest;
}

void StrAppendChar(char* s, char c, int32_t capacity)
{
    if (!s)
        return;
    // A terminator for c makes an empty string, so nothing is appended.
    const char one[2] = {c, 0};
    StrAppend(s, one, capacity);
}

// Keeps digits, signs and, when allowPoint is set, points, packing them to the front in place.
// With allowPoint, "1,234.5 px" becomes "1234.5". Only the first 255 characters are looked at.
void StrKeepNumeric(char* s, bool allowPoint)
{
    if (!s)
        return;
    int32_t out = 0;
    for (int32_t i = 0; i < kMaxPStringChars && s[i] != 0; ++i) {
        const char c = s[i];
        if (IsDigit(c) || c == '+' || c == '-' || (allowPoint && c == '.'))
            s[out++] = c;
    }
    s[out] = 0;
}

void StrKeepInteger(char* s) { StrKeepNumeric(s, false); }

// Only ASCII letters change; bytes above 127 are returned as they are.
char CharToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

void StrSpacesToUnderscores(char* s)
{
    for (int32_t i = 0; s && s[i] != 0 && i < kMaxStringScan; ++i)
        if (s[i] == ' ')
            s[i] = '_';
}

bool StrMatchAt(const char* needle, const char* haystack, int32_t n, int32_t offset)
{
    // False when needle has fewer than n characters or haystack has fewer than n left after
    // offset: "abc" at offset 2 cannot match two characters.
    if (!needle || !haystack || n < 0 || offset < 0 || StrLenBounded(needle) < n ||
        StrLenBounded(haystack) - offset < n)
        return false;
    return std::memcmp(needle, haystack + offset, size_t(n)) == 0;
}

bool StrMatchAtNoCase(const char* needle, const char* haystack, int32_t n, int32_t offset)
{
    if (!needle || !haystack || n < 0 || offset < 0 || StrLenBounded(needle) < n ||
        StrLenBounded(haystack) - offset < n)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (CharToLower(needle[i]) != CharToLower(haystack[offset + i]))
            return false;
    return true;
}

// The first offset where needle matches; -1 when either string is empty or needle is the longer
// one.
int32_t StrFind(const char* needle, const char* haystack, bool ignoreCase)
{
    const int32_t n = StrLenBounded(needle);
    const int32_t h = StrLenBounded(haystack);
    if (n == 0 || h == 0 || n > h)
        return -1;
    for (int32_t at = 0; at + n <= h; ++at)
        if (ignoreCase ? StrMatchAtNoCase(needle, haystack, n, at) : StrMatchAt(needle, haystack, n, at))
            return at;
    return -1;
}

// Looks from the end. An empty string gives -1; when c is absent the result is n - 1, the last
// character's index.
int32_t StrFindLastChar(const char* s, char c)
{
    const int32_t n = StrLenBounded(s);
    if (n == 0)
        return -1;
    for (int32_t i = n - 1; i >= 0; --i)
        if (s[i] == c)
            return i;
    return n - 1;
}

void SanitizeFileNameChars(char* s)
{
    for (int32_t i = 0; s && s[i] != 0 && i < kMaxStringScan; ++i) {
        uint32_t c = uint8_t(s[i]);
        // Control characters become spaces.
        if (c < 32)
            c = ' ';
        else if (c > 127) {
            // A byte above 127 loses its top bit and moves up 32: 0xCE becomes 110, 'n'. 0x8E
            // lands on '.', which becomes '_'.
            c = (c & 127) + 32;
            if (c == '.')
                c = '_';
        }
        // Characters no Windows file name may hold: a picture named with one would silently be
        // missing while the page or OBJ file names it.
        if (c == '\\' || c == '/' || c == ':' || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' ||
            c == '|')
            c = '_';
        s[i] = char(c);
    }
}

void SanitizeFileName(char* s)
{
    // Spaces are replaced first, so a control character that the second pass turns into a space
    // stays a space: "a\tb c" becomes "a b_c".
    StrSpacesToUnderscores(s);
    SanitizeFileNameChars(s);
}

void StrAppendHtmlBreak(char* s, int32_t capacity) { StrAppend(s, "<br>\r", capacity); }

// Shifts the characters up one place and writes their count, capped at 255, into the first byte.
// The result has no terminator, and the buffer must hold n + 1 bytes.
void CStrToPStr(char* s)
{
    if (!s)
        return;
    int32_t n = StrLenBounded(s);
    if (n > kMaxPStringChars)
        n = kMaxPStringChars;
    std::memmove(s + 1, s, size_t(n));
    s[0] = char(uint8_t(n));
}

void PStrToCStr(char* s)
{
    if (!s)
        return;
    // The length byte is read unsigned, so counts up to 255 are honoured; the terminator lands at
    // s[n].
    const int32_t n = uint8_t(s[0]);
    std::memmove(s, s + 1, size_t(n));
    s[n] = 0;
}

bool PStrParseInt(char* pstr, int32_t* value)
{
    if (!pstr || !value)
        return false;
    const int32_t n = uint8_t(pstr[0]);
    char* chars = pstr + 1;
    // Accepts optional spaces, one leading minus, digits and then only spaces. "+5", "- 5" and "12
    // 3" are refused. On refusal the digits may already have been moved, while the length byte is
    // unchanged.
    enum { kLeading, kAfterSign, kDigits, kTrailing } state = kLeading;
    bool negative = false;
    int32_t digits = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char c = chars[i];
        if (IsDigit(c) && (state == kLeading || state == kAfterSign || state == kDigits)) {
            chars[digits++] = c;  // compacted in place; never ahead of the scan
            state = kDigits;
        } else if (c == ' ' && (state == kLeading || state == kTrailing)) {
        } else if (c == ' ' && state == kDigits) {
            state = kTrailing;
        } else if (c == '-' && state == kLeading) {
            negative = true;
            state = kAfterSign;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    int64_t v = 0;
    // More than ten digits saturate even with leading zeros: "00000000001" gives 2147483647. A
    // negative result is at most -2147483647.
    if (digits > 10) {
        v = 2147483647;
    } else {
        for (int32_t i = 0; i < digits; ++i)
            v = v * 10 + (chars[i] - '0');
        if (v > 2147483647)
            v = 2147483647;
    }
    // On success the string is rewritten to its digits alone, without the sign.
    pstr[0] = char(uint8_t(digits));
    *value = int32_t(negative ? -v : v);
    return true;
}

void PathFileName(char* out, const char* path)
{
    const int32_t sep = PathLastSeparator(path);
    // With no separator, sep is -1 and the whole path is the name.
    const char* name = path + sep + 1;
    CopyPrefix(out, name, StrLenBounded(name));
}

void PathFolder(char* out, const char* path)
{
    const int32_t sep = PathLastSeparator(path);
    // The folder keeps its trailing separator. Without any separator the whole path is copied,
    // which DeriveSiblingPath guards against.
    CopyPrefix(out, path, sep >= 0 ? sep + 1 : StrLenBounded(path));
}

void PathStripExtension(char* path)
{
    const int32_t n = StrLenBounded(path);
    // Cuts at the last '.' anywhere in the string, a folder's included, when the name itself has
    // none.
    for (int32_t i = n - 1; i >= 0; --i)
        if (path[i] == '.') {
            path[i] = 0;
            return;
        }
}

// The extension is copied with its dot; it is empty for names under two characters or without a
// dot.
void PathCopyExtension(char* out, const char* name)
{
    out[0] = 0;
    const int32_t n = StrLenBounded(name);
    if (n < 2)
        return;
    for (int32_t i = n - 1; i >= 0; --i)
        if (name[i] == '.') {
            CopyPrefix(out, name + i, n - i);
            return;
        }
}

void PathAppendJpg(char* path, int32_t capacity) { StrAppend(path, ".jpg", capacity); }

void PathRecordFromBuffer(PathRecord* record, const char* buffer, int32_t n)
{
    // n is held within 0..kPathChars - 1; buffer needs no terminator.
    if (n > kPathChars - 1)
        n = kPathChars - 1;
    if (n < 0)
        n = 0;
    std::memmove(record->path, buffer, size_t(n));
    record->path[n] = 0;
}

// The limit is capped at kPathChars; a path that would not fit leaves an empty path rather than a
// cut one.
void PathRecordJoin(PathRecord* record, const char* folder, const char* name, int32_t limit)
{
    const int32_t folderLength = StrLenBounded(folder);
    const int32_t nameLength = StrLenBounded(name);
    const bool needSeparator = folderLength > 0 && !PathIsSeparator(folder[folderLength - 1]);
    if (limit > kPathChars)
        limit = kPathChars;
    // The joined path, its separator and its terminator must all fit.
    if (folderLength + (needSeparator ? 1 : 0) + nameLength + 1 > limit) {
        record->path[0] = 0;
        return;
    }
    StrCopy(record->path, folder, kPathChars);
    if (needSeparator)
        StrAppendChar(record->path, kPathSeparator, kPathChars);
    StrAppend(record->path, name, kPathChars);
}

void DeriveSiblingPath(const PathRecord* in, PathRecord* out, int32_t number, int32_t count,
                       const char* newExtension, int32_t sanitize, const char* suffix, int32_t blank)
{
    const bool hasSuffix = StrLenBounded(suffix) > 0;
    const bool hasExtension = StrLenBounded(newExtension) > 0;
    // Nothing to add or change: out becomes a copy of in.
    if (!hasSuffix && count < 2 && !hasExtension) {
        if (out != in)
            *out = *in;
        return;
    }
    char name[kPathChars];
    char extension[kPathChars];
    char folder[kPathChars];
    PathFileName(name, in->path);
    if (hasExtension)
        StrCopy(extension, newExtension, kPathChars);
    else
        PathCopyExtension(extension, name);
    // A bare file name has no folder; the whole name is not taken for one.
    if (PathLastSeparator(in->path) >= 0)
        PathFolder(folder, in->path);
    else
        folder[0] = 0;
    PathStripExtension(name);
    // Sanitizing happens only for the value 1.
    if (sanitize == 1)
        SanitizeFileName(name);

    char middle[kPathChars] = "";
    const char* separator = blank ? " " : "";
    // A suffix takes the place of the number. For "C:\x\photo.tif" with number 7, count 12, blank
    // set and ".jpg", the result is "C:\x\photo 007.jpg".
    if (hasSuffix)
        std::snprintf(middle, sizeof middle, "%s%s", separator, suffix);
    else if (count >= 2)
        std::snprintf(middle, sizeof middle, "%s%03d", separator, int(number));

    char joined[3 * kPathChars + 2];
    const int32_t folderLength = StrLenBounded(folder);
    const bool needSeparator = folderLength > 0 && !PathIsSeparator(folder[folderLength - 1]);
    const int written = std::snprintf(joined, sizeof joined, "%s%s%s%s%s", folder,
                                      needSeparator ? (kPathSeparator == '/' ? "/" : "\\") : "", name,
                                      middle, extension);
    // snprintf reports the full length even when it cuts, so an overlong result is caught here and
    // leaves an empty path.
    if (written < 0 || written + 1 > kPathChars) {
        out->path[0] = 0;
        return;
    }
    StrCopy(out->path, joined, kPathChars);
}

void DeriveSiblingPathWithExtension(const char* extension, PathRecord* out, const PathRecord* in,
                                    int32_t sanitize)
{
    // Count 0 and an empty suffix: only the extension changes, or in is copied when the extension
    // is empty.
    DeriveSiblingPath(in, out, 0, 0, extension, sanitize, "", 0);
}

