// Placeholder expansion of the message dialogs' texts.
#include "ui/MessageText.h"

#include <cstring>

#include "host/StringUtils.h"

namespace {

// One parameter per placeholder digit, each cut to 255 characters; all empty until
// SetMessageParams is called.
char gMessageParams[4][kMessageParamChars] = {};

}  // namespace

void SetMessageParams(const char* text0, const char* text1, const char* text2, const char* text3)
{
    const char* texts[4] = {text0, text1, text2, text3};
    // A null text becomes an empty parameter, which leaves its placeholder as written.
    for (int32_t i = 0; i < 4; ++i)
        StrCopy(gMessageParams[i], texts[i] ? texts[i] : "", kMessageParamChars);
}

void ExpandMessagePlaceholders(const char* text, char* out)
{
    int32_t length = 0;
    out[0] = 0;
    auto put = [&](char c) {
        if (length < kMessageTextChars - 1)
            out[length++] = c;
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        // At the last character p[1] is the terminator, so digit is negative and no placeholder
        // matches.
        const int32_t digit = p[1] - '0';
        if (p[0] == '^' && digit >= 0 && digit <= 3 && gMessageParams[digit][0] != 0) {
            for (const char* q = gMessageParams[digit]; *q; ++q)
                put(*q);
            // Skips the digit too: for "^1" with parameter 1 set to "C:", the output gets "C:" and
            // the scan resumes after the "1".
            ++p;
            continue;
        }
        put(*p);
    }
    out[length] = 0;
}

const char* MessageParam(int32_t digit)
{
    return digit >= 0 && digit <= 3 ? gMessageParams[digit] : "";
}

void MessagePathParam(const char* path, char* out)
{
    const char* text = path ? path : "";
    const size_t length = std::strlen(text);
    if (length < size_t(kMessageParamChars)) {
        StrCopy(out, text, kMessageParamChars);
        return;
    }
    static const char kGap[] = "...";
    // A path of 256 or more characters keeps 126 at the start and 126 at the end, 255 characters
    // with "..."; a path of 255 is copied whole.
    const size_t keep = size_t(kMessageParamChars) - sizeof kGap;  // both ends, without the terminator
    const size_t head = keep / 2;
    const size_t tail = keep - head;
    std::memcpy(out, text, head);
    std::memcpy(out + head, kGap, sizeof kGap - 1);
    std::memcpy(out + head + sizeof kGap - 1, text + length - tail, tail);
    out[head + sizeof kGap - 1 + tail] = 0;
}
