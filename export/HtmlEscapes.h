// How names reach the HTML pages: as text, with the markup characters and the Latin-1 letters as
// entities, and inside addresses, with every byte but letters and digits as %xx.
#pragma once

#include <cstdint>

struct TextWriter;

// Bytes below 34 as they are; " & < > as &quot; &amp; &lt; &gt;; 123 to 159 as numeric
// entities; 160 to 255 as the named entities of ISO 8859-1; every other byte unchanged.
void HtmlWriteChar(uint8_t byte, TextWriter* writer);
// "&#" and three decimal digits, ";".
void HtmlWriteNumericEntity(uint8_t byte, TextWriter* writer);
// ASCII letters and digits as they are, every other byte as "%" and two lower-case hex digits.
void HtmlWriteUrlChar(uint8_t byte, TextWriter* writer);
// The folder part of a path, up to and including its last separator, as text.
void HtmlWriteFolderName(const char* path, TextWriter* writer);
// The entity name of a byte from 160 to 255 ("nbsp" to "yuml"); null for any other byte.
const char* HtmlLatin1EntityName(uint8_t byte);
