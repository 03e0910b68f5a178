// Small operations on zero-terminated and length-prefixed strings and on paths held in
// 260-character buffers; they work in place or into the caller's buffer and never allocate.
#pragma once

#include <cstdint>

#include "host/SettingsRecord.h"

// The separator this system puts between a folder and a name; both "\" and "/" are read as one.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

bool PathIsSeparator(char c);

// Strings. Writers take the capacity of their destination (terminator included) and cut what
// does not fit.
int32_t StrLenBounded(const char* s);
char* StrCopy(char* dest, const char* src, int32_t capacity);
char* StrAppend(char* dest, const char* src, int32_t capacity);
void StrAppendChar(char* s, char c, int32_t capacity);
void StrKeepNumeric(char* s, bool allowPoint);
void StrKeepInteger(char* s);
char CharToLower(char c);
void StrSpacesToUnderscores(char* s);
bool StrMatchAt(const char* needle, const char* haystack, int32_t n, int32_t offset);
bool StrMatchAtNoCase(const char* needle, const char* haystack, int32_t n, int32_t offset);
int32_t StrFind(const char* needle, const char* haystack, bool ignoreCase);
int32_t StrFindLastChar(const char* s, char c);
void SanitizeFileNameChars(char* s);
void SanitizeFileName(char* s);
void StrAppendHtmlBreak(char* s, int32_t capacity);

// Length-prefixed strings: a length byte, then at most 255 characters.
void CStrToPStr(char* s);
void PStrToCStr(char* s);
bool PStrParseInt(char* pstr, int32_t* value);

// Paths. Outputs are buffers of kPathChars characters.
struct PathRecord {
    uint8_t header[8];
    char path[kPathChars];
};

void PathFileName(char* out, const char* path);
void PathFolder(char* out, const char* path);
void PathStripExtension(char* path);
void PathCopyExtension(char* out, const char* name);
void PathAppendJpg(char* path, int32_t capacity);
void PathRecordFromBuffer(PathRecord* record, const char* buffer, int32_t n);
void PathRecordJoin(PathRecord* record, const char* folder, const char* name, int32_t limit);
void DeriveSiblingPath(const PathRecord* in, PathRecord* out, int32_t number, int32_t count,
                       const char* newExtension, int32_t sanitize, const char* suffix, int32_t blank);
void DeriveSiblingPathWithExtension(const char* extension, PathRecord* out, const PathRecord* in,
                                    int32_t sanitize);

