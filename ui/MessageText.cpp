// Placeholder expansion of the message dialogs' texts.
#include "ui/MessageText.h"

#include "host/StringUtils.h"

namespace {

char gMessageParams[4][kMessageParamChars] = {};

}  // namespace

void SetMessageParams(const char* text0, const char* text1, const char* text2, const char* text3)
{
    const char* texts[4] = {text0, text1, text2, text3};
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
        const int32_t digit = p[1] - '0';
        if (p[0] == '^' && digit >= 0 && digit <= 3 && gMessageParams[digit][0] != 0) {
            for (const char* q = gMessageParams[digit]; *q; ++q)
                put(*q);
            ++p;
            continue;
        }
        put(*p);
    }
    out[length] = 0;
}
