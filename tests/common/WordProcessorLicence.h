// Licences in RTF as word processors write them. The first: font, colour and style tables,
// document information and a page header before the text, the heading and every emphasis in a
// group of its own, a footnote, words in groups of direction and language words, Unicode
// characters. The others, in kWordProcessorLicences: the letters as bytes of the document's code
// page, tabs of the source, tables, capitals and typesetting spaces. The tests of both front ends
// show them and look for each of their words.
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

// A licence and its words, in order, as a reader sees them.
struct WordProcessorLicence {
    const char* name;
    const char* rtf;
    const char* words;
};

constexpr WordProcessorLicence kWordProcessorLicences[] = {
    {"a word processor's, with its footnote and Unicode characters", kWordProcessorLicence,
     kWordProcessorLicenceWords},
    {"a French licence of a word processor, in Windows 1252",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}"
     "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1\n"
     "\\pard\\sa200\\sl276\\slmult1\\qc\\b\\f0\\fs28\\lang12 Contrat de licence\\b0\\par\n"
     "\\pard\\sa200\\sl276\\slmult1\\qj\\fs22 Ce logiciel est distribu\\'e9 sous licence, l\\'92utilisateur "
     "\\'e9tant inform\\'e9 des conditions \\'ab\\~g\\'e9n\\'e9rales\\~\\'bb.\\par\n"
     "Copyright 2007\\'972009, le Licenci\\'e9 et son caf\\'e9\\~: \\'e0 c\\'f4t\\'e9 de l\\'92\\'e9t\\'e9, "
     "o\\'f9 na\\'eet un c\\'9cur.\\par\n}",
     "Contrat de licence Ce logiciel est distribué sous licence, l’utilisateur étant informé des conditions "
     "« générales ». Copyright 2007—2009, le Licencié et son café : à côté de l’été, où naît un cœur."},
    {"TextEdit's, with tabs in the source and its smart quotes",
     "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 "
     "Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
     "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
     "\\pard\\tx566\\tx1133\\tx1700\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 END USER LICENSE\\\n\\\n"
     "1\tLICENSE GRANTS\\\n\tThe Licensee\\'92s rights begin on the \\'93Start Date\\'94 and last "
     "2007\\'972009.\\\n2\tTERMS\t\\uc0\\u8220 Software\\u8221  means the program.}",
     "END USER LICENSE 1 LICENSE GRANTS The Licensee’s rights begin on the “Start Date” and last 2007—2009. "
     "2 TERMS “Software” means the program."},
    {"a word processor's table, with capitals and wider spaces",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n"
     "\\pard\\qc{\\b\\caps Terms of use}\\par\n"
     "\\pard\\ql The parties:\\enspace the Vendor\\emspace and the User.\\par\n"
     "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\n"
     "\\pard\\intbl\\ql {\\b Name}\\cell {\\b Value}\\cell\\row\n"
     "\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx6000\n"
     "\\pard\\intbl Product\\cell Example\\cell\\trowd\\trgaph108\\cellx3000\\cellx6000\\row\n"
     "\\pard\\intbl Version\\cell 1.0\\cell\\row\n"
     "\\pard {\\scaps Signed by} the Vendor.\\par}",
     "TERMS OF USE The parties: the Vendor and the User. Name Value Product Example Version 1.0 SIGNED BY the "
     "Vendor."},
    {"a Czech licence of a word processor, in Windows 1250",
     "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1029{\\fonttbl{\\f0\\fnil\\fcharset238 Calibri;}}\n"
     "\\pard\\b\\f0 Licen\\'e8n\\'ed smlouva\\b0\\par\n"
     "P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2 \\'fap\\'ecl \\'cf\\'e1belsk\\'e9 \\'f3dy.\\par}",
     "Licenční smlouva Příliš žluťoučký kůň úpěl Ďábelské ódy."},
    {"a Russian licence of a word processor, in Windows 1251",
     "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}}\n"
     "\\pard\\b\\f0 \\'cb\\'e8\\'f6\\'e5\\'ed\\'e7\\'e8\\'ff\\b0\\par\n"
     "\\'d1\\'fa\\'e5\\'f8\\'fc \\'e6\\'e5 \\'e5\\'f9\\'b8 \\'fd\\'f2\\'e8\\'f5 \\'ec\\'ff\\'e3\\'ea\\'e8\\'f5 "
     "\\'f4\\'f0\\'e0\\'ed\\'f6\\'f3\\'e7\\'f1\\'ea\\'e8\\'f5 \\'e1\\'f3\\'eb\\'ee\\'ea.\\par}",
     "Лицензия Съешь же ещё этих мягких французских булок."},
};

}  // namespace ostra_test
