// The module's scripting keys and their texts for the stand-in host.
#include "hostsim/HostKeys.h"

#include "host/EnumCodes.h"
#include "hostsim/HostMessageText.h"
#include "projection/ProjectionNames.h"

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cfloat>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Takes exactly four characters: the array of five holds them and the terminating null, so a
// longer or shorter literal does not compile.
constexpr FourCC C(const char (&s)[5])
{
    return MakeFourCC(s[0], s[1], s[2], s[3]);
}

// Short names for the value types, used by the key table below.
constexpr FourCC kInt = kTypeInteger;
constexpr FourCC kFloat = kTypeFloat;
constexpr FourCC kBool = kTypeBoolean;
constexpr FourCC kEnum = kTypeEnumerated;

// The keys the module plays back, with the type the module reads them as.
constexpr HostKeyInfo kKeys[] = {
    {C("Vers"), kInt, 0},          {C("0001"), kInt, 0},          {C("0002"), kInt, 0},
    {C("0003"), kInt, 0},          {C("0004"), kInt, 0},          {C("0005"), kInt, 0},
    {C("0006"), kInt, 0},          {C("Tiky"), kEnum, C("Tity")}, {C("0008"), kInt, 0},
    {C("0009"), kInt, 0},          {C("Toky"), kEnum, C("Toty")}, {C("0011"), kBool, 0},
    {C("hqpr"), kBool, 0},         {C("0012"), kInt, 0},          {C("0013"), kInt, 0},
    {C("0014"), kInt, 0},          {C("GLUE"), kEnum, C("GLty")}, {C("0017"), kBool, 0},
    {C("0018"), kInt, 0},          {C("0019"), kBool, 0},         {C("0020"), kBool, 0},
    {C("0021"), kInt, 0},          {C("0022"), kBool, 0},         {C("0023"), kBool, 0},
    {C("0024"), kInt, 0},          {C("0025"), kBool, 0},         {C("0026"), kInt, 0},
    {C("0027"), kInt, 0},          {C("0028"), kBool, 0},         {C("0029"), kBool, 0},
    {C("0030"), kBool, 0},         {C("0031"), kBool, 0},         {C("Tgky"), kEnum, C("Tgty")},
    {C("0032"), kInt, 0},          {C("0033"), kBool, 0},         {C("0034"), kFloat, 0},
    {C("0035"), kFloat, 0},        {C("0036"), kFloat, 0},        {C("0037"), kFloat, 0},
    {C("0038"), kFloat, 0},        {C("0039"), kFloat, 0},
};

// strtoll would skip leading blanks and read "" as 0, so empty text and a first blank are refused
// by hand. Trailing text leaves end short of the null, and errno catches overflow of long long.
// The int32 bounds then refuse values such as "2147483648".
bool ParseInteger(const std::string& text, int32_t* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX || std::isspace(uint8_t(text[0])))
        return false;
    *value = int32_t(v);
    return true;
}

// As with integers, but strtod also reads "inf" and "nan", which isfinite refuses. "1e39" is a
// valid double yet above FLT_MAX, so it is refused. ERANGE also refuses text whose value strtod
// reports out of range.
bool ParseFloat(const std::string& text, double* value)
{
    if (text.empty() || std::isspace(uint8_t(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The module keeps the view values as floats: a number beyond their range is no value.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
        return false;
    *value = v;
    return true;
}

// Only these four exact spellings: "True", "yes" or " 1" are refused.
bool ParseBoolean(const std::string& text, bool* value)
{
    if (text == "1" || text == "true") {
        *value = true;
        return true;
    }
    if (text == "0" || text == "false") {
        *value = false;
        return true;
    }
    return false;
}

// The enumerator of a display name: its index in the list of the enumeration's type, then that
// index's code. False for a name no list holds and for an index without a code.
bool DisplayNameToCode(FourCC enumType, const char* name, FourCC* code)
{
    // Index 0 stands for not found, and so does every other enumeration type, which leaves the
    // index at 0. The caller then tries terminology names.
    int32_t index = 0;
    if (enumType == kEnumInputType)
        index = InputProjectionIndex(name);
    else if (enumType == kEnumOutputType)
        index = OutputProjectionIndex(name);
    else if (enumType == kEnumGlueType)
        index = BlendModeIndex(name);
    if (index == 0)
        return false;
    // EnumIndexToCode's result is not checked: starting from kEnumNoCode makes a failed lookup
    // read as no code.
    FourCC found = kEnumNoCode;
    EnumIndexToCode(index, enumType, &found);
    if (found == kEnumNoCode)
        return false;
    *code = found;
    return true;
}

// What the values of an enumeration are, in words.
const char* EnumerationWords(FourCC enumType)
{
    // Every enumeration type other than the three named ones falls to the default.
    switch (enumType) {
    case kEnumInputType:
        return "an input projection";
    case kEnumOutputType:
        return "an output projection";
    case kEnumGlueType:
        return "a blend mode";
    default:
        return "a grid spacing";
    }
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Edits (insertions, deletions, substitutions) from a to b, without regard to ASCII case.
size_t EditDistance(std::string_view a, std::string_view b)
{
    // One-row edit distance: before row i is worked out, row[j] holds the distance from a's first
    // i - 1 characters to b's first j. For example, "merkator" against "Mercator" gives 1: M and m
    // match, and k to c is one substitution.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's value at j - 1, which row[j - 1] loses once it is
        // overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const size_t change = LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]) ? 0 : 1;
            // The three candidates are a deletion from a (the value above), an insertion (the
            // value to the left) and a substitution or match (the diagonal).
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The three enumerator names of the terminology nearest to the text, quoted: only names the
// module takes, never one of the terminology's that it refuses.
std::string NearestEnumeratorNames(FourCC enumType, std::string_view text)
{
    // Skips items with no name and codes EnumCodeToIndex refuses. The stable sort keeps
    // terminology order among equal distances. At most three names are given, and the result is
    // empty when none qualify.
    int32_t count = 0;
    const EnumItem* items = EnumTerminologyItems(enumType, &count);
    std::vector<std::pair<size_t, std::string>> ranked;
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (items[i].name && *items[i].name && EnumCodeToIndex(enumType, items[i].code, &index))
            ranked.emplace_back(EditDistance(text, items[i].name), items[i].name);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string names;
    for (size_t i = 0; i < ranked.size() && i < 3; ++i)
        names += (i ? ", \"" : "\"") + ranked[i].second + "\"";
    return names;
}

}  // namespace

// Linear search of kKeys, returning the first entry with the key.
const HostKeyInfo* HostKeyFind(FourCC key)
{
    for (const HostKeyInfo& info : kKeys)
        if (info.key == key)
            return &info;
    return nullptr;
}

// Any four characters are taken as they are, so "0x2A" is four characters, not a number. Otherwise
// the text must be "0x" and exactly eight hex digits, most significant first: "0x0000002A" gives
// 42.
bool HostFourCCParse(std::string_view text, FourCC* code)
{
    if (text.size() == 4) {
        *code = MakeFourCC(text[0], text[1], text[2], text[3]);
        return true;
    }
    if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        FourCC v = 0;
        for (size_t i = 2; i < 10; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            v = v << 4 | FourCC(digit);
        }
        *code = v;
        return true;
    }
    return false;
}

std::string HostFourCCText(FourCC code)
{
    std::string text;
    // Starts at the most significant byte. Where char is signed, bytes above 0x7E read as
    // negative, and the c < 0x20 test catches them. '=' forces hex because HostKeyParseSetting
    // splits at the first '='. Hex output is what HostFourCCParse reads back.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(code >> shift);
        if (c < 0x20 || c > 0x7E || c == '=') {
            char hex[11];
            std::snprintf(hex, sizeof hex, "0x%08X", unsigned(code));
            return hex;
        }
        text.push_back(c);
    }
    return text;
}

bool HostKeyParseEnumerator(FourCC enumType, std::string_view text, FourCC* value)
{
    // A display name first (the names the dialog's lists show), then an enumerator's name of
    // the terminology, then a four-character code.
    const std::string name(text);
    // Display names are tried first, then terminology names. The four-character fallback accepts
    // any four characters, even codes the module does not know, so callers must check the result
    // against the enumeration.
    return DisplayNameToCode(enumType, name.c_str(), value) ||
           EnumNameToCode(enumType, name.c_str(), value) || HostFourCCParse(text, value);
}

bool HostKeyParseSetting(std::string_view setting, DescriptorItem* item, std::string* error)
{
    // The split is at the first '=', so the value may contain '=' but the key text cannot.
    const size_t equals = setting.find('=');
    if (equals == std::string_view::npos) {
        *error = "expected KEY=VALUE: " + HostMessageQuote(setting);
        return false;
    }
    const std::string keyText(setting.substr(0, equals));
    const std::string valueText(setting.substr(equals + 1));
    FourCC key = 0;
    const HostKeyInfo* info = HostFourCCParse(keyText, &key) ? HostKeyFind(key) : nullptr;
    if (!info) {
        *error = "unknown key " + HostMessageQuote(keyText);
        return false;
    }
    // Each case fills *item whether or not parsing succeeded, so callers must go by the return
    // value.
    bool ok = false;
    switch (info->type) {
    case kTypeInteger: {
        int32_t v = 0;
        ok = ParseInteger(valueText, &v);
        *item = DescriptorItemInteger(key, v);
        break;
    }
    case kTypeFloat: {
        double v = 0.0;
        ok = ParseFloat(valueText, &v);
        *item = DescriptorItemFloat(key, v);
        break;
    }
    case kTypeBoolean: {
        bool v = false;
        ok = ParseBoolean(valueText, &v);
        *item = DescriptorItemBoolean(key, v);
        break;
    }
    default: {
        // Only an enumerator the module knows: a typo must not fall back to the default.
        FourCC v = 0;
        int32_t index = 0;
        // Besides parsing, the code must have an index in the enumeration. This refuses a
        // four-character fallback the module does not know, where a typo would otherwise play back
        // as the default.
        ok = HostKeyParseEnumerator(info->enumType, valueText, &v) && EnumCodeToIndex(info->enumType, v, &index);
        *item = DescriptorItemEnumerated(key, info->enumType, v);
        // Enumerations report their own error here, with the nearest names, so the general message
        // below serves only integers, floats and booleans.
        if (!ok) {
            *error = "bad value for key " + keyText + ": \"" + HostMessageQuote(valueText) + "\" is not " +
                     EnumerationWords(info->enumType) + "; " +
                     "nearest names: " + NearestEnumeratorNames(info->enumType, valueText);
            return false;
        }
        break;
    }
    }
    if (!ok) {
        // Anything other than a boolean or float reaching here is an integer key, since the
        // enumerated case returned above on failure.
        const char* accepted = info->type == kTypeBoolean ? "true, false, 1 or 0"
                               : info->type == kTypeFloat ? "a number of at most 3.4e38 in magnitude"
                                                          : "a whole number from -2147483648 to 2147483647";
        *error = "bad value for key " + keyText + ": \"" + HostMessageQuote(valueText) + "\" (it takes " +
                 accepted + ")";
    }
    return ok;
}

std::string HostKeyFormatItem(const DescriptorItem& item)
{
    std::string value;
    switch (item.type) {
    case kTypeFloat: {
        char text[40];
        // %.17g gives enough digits for strtod to read back the same double, so formatted items
        // parse to the value they came from.
        std::snprintf(text, sizeof text, "%.17g", item.number);
        value = text;
        break;
    }
    case kTypeBoolean:
        value = item.integer ? "true" : "false";
        break;
    case kTypeEnumerated:
        // Enumerations are written as their code, never as a display name.
        // HostKeyParseEnumerator's four-character fallback reads that code back.
        value = HostFourCCText(item.enumValue);
        break;
    case kTypeText:
        value = item.text;
        break;
    default:
        // Integers, and any other type, are written from the integer field.
        value = std::to_string(item.integer);
        break;
    }
    // The key passes through HostFourCCText too, so a key with unprintable bytes or '=' comes out
    // in hex that HostFourCCParse reads back.
    return HostFourCCText(item.key) + "=" + value;
}
