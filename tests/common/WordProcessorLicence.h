// A licence in RTF as a word processor writes it: font, colour and style tables, document
// information and a page header before the text, the heading and every emphasis in a group of
// its own, a footnote, words in groups of direction and language words, Unicode characters.
// The tests of both front ends show it and look for each of its words.
#pragma once

namespace ostra_test {

constexpr const char* kWordProcessorLicence =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Sans;}{\\f1\\fmodern Mono;}}"
    "{\\colortbl;\\red200\\green30\\blue30;}{\\stylesheet{\\s1\\b\\fs28 heading 1;}}{\\*\\generator Writer 1.0;}"
    "{\\info{\\title Licence}{\\author Ostra}}{\\header\\pard\\qc Header text\\par}\\f0\n"
    "\\pard\\qc{\\b\\fs28 Licence agreement}\\par\n"
    "\\pard\\ql\\insrsid1 Please read {\\b these words}, {\\i these} and {\\cf1 these} with care.\\par\n"
    "{\\b 1. Use.} You may install {\\ul one} copy{\\footnote\\pard Footnote text\\par}.\\par\n"
    "{\\b 2. Copies.} {\\i You may {\\b not} copy it}, {\\lang2057 except as the law allows}.\\par\n"
    "{\\b 3. End.} Na\\u239?ve {\\rtlch\\fcs1 \\ab\\af0 \\ltrch\\fcs0 \\b\\insrsid2 and} caf\\u233? \\u8212? the end.\\par}";

// Its words, in order, as a reader sees them.
constexpr const char* kWordProcessorLicenceWords =
    "Licence agreement Please read these words, these and these with care. 1. Use. You may install one copy. "
    "2. Copies. You may not copy it, except as the law allows. 3. End. Na\xC3\xAFve and caf\xC3\xA9 \xE2\x80\x94 "
    "the end.";

}  // namespace ostra_test
