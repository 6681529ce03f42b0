/*
 * Drives the XML reader with byte strings held in memory and compares the resulting tag array, or
 * the refusal, with values written out in tables. Input goes through a helper that wraps it in a
 * stream, parses it and checks that the stream was closed; the array is then flattened to one
 * string, so a case can state a whole tree in one line. Tags are identified by their index in
 * order of appearance, and -1 stands for the top level as a parent and for no match as a result.
 * Later tests check the lookups over a fixed tree, scripted stream failures, files, exhausted
 * memory and the pool that hands out string storage. Most cases build a fresh document, since
 * parsing into a used one appends to it.
 */
#include "support/xml/PXML.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

namespace {

// Parses the bytes (any zero bytes in them included) into the document.
void parseText(ScopedErrorChain& error, PXML& document, const std::string& text, int32_t flags, int32_t parent = -1) {
    // Attach needs writable bytes, so the constant input is copied first. The copy dies when this
    // function returns, while the tests read names and texts afterwards; a document that kept
    // pointers into the stream's buffer would fail them.
    std::string bytes = text;
    PBufStream stream;
    // The size is passed explicitly, so a zero byte in the middle reaches the parser and does not
    // shorten the input here.
    stream.Attach(bytes.data(), int32_t(bytes.size()));
    document.ParseAndInsertStreamStrict(error.out(), &stream, parent, flags);
    // Checked after refusals as well as successes, because the tables for both go through this
    // helper.
    EXPECT_EQ(stream.GetOpenCount(), 0) << "the parse closes the stream";
}

// A missing chain reads as an empty string, so a failed expectation can print it and a test can
// compare a cause that may not exist without testing for null first.
std::string messageOf(const ErrorChain* chain) {
    return chain != nullptr ? chain->message : "";
}

// "name" or "name=text" of every tag, "|" between them; text null reads "name", empty "name=".
std::string describe(const PXML& document) {
    // A tag below a parent also gets "^" and the parent's index between name and text. For
    // "<a>before<b>x</b>after</a>" the result is "a|b^0=x": a is tag 0 with null text, b is a
    // child of tag 0 with text x.
    std::string out;
    for (int32_t i = 0; i < document.GetTagCount(); ++i) {
        const PXMLTag* tag = document.GetTag(i);
        if (i > 0) out += "|";
        out += tag->name;
        // Top-level tags have parent -1 and get no mark, so several roots show up as entries
        // without "^".
        if (tag->parent >= 0) out += "^" + std::to_string(tag->parent);
        // Null and empty text must stay distinguishable: in "<a><b></b><c/></a>" the element with
        // children has null text and reads "a", while b and c read "b^0=" and "c^0=".
        if (tag->text != nullptr) out += std::string("=") + tag->text;
    }
    return out;
}

// describe() with every tag's attributes in brackets after its name: "a[x=1,y=2]^0=text".
std::string describeWithAttributes(const PXML& document) {
    std::string out;
    for (int32_t i = 0; i < document.GetTagCount(); ++i) {
        const PXMLTag* tag = document.GetTag(i);
        if (i > 0) out += "|";
        out += tag->name;
        // Dereferenced without a null test, which relies on a tag without attributes still having
        // a list. EveryTagHasAnAttributeListAndNamesCompareWithCase checks that rule.
        const PXMLAttributeList& list = *tag->attributes;
        for (int32_t a = 0; a < list.count(); ++a) {
            // The first attribute opens the bracket and the later ones are set off by a comma. A
            // tag without attributes gets no brackets at all, so "a" and "a[x=1]" are the two
            // forms.
            out += std::string(a == 0 ? "[" : ",") + list[a].name + "=" + list[a].value;
        }
        if (list.count() > 0) out += "]";
        if (tag->parent >= 0) out += "^" + std::to_string(tag->parent);
        if (tag->text != nullptr) out += std::string("=") + tag->text;
    }
    return out;
}

// One input with its expected outcome. Whether message is null decides which half counts: an
// accepted case compares tags, a refused one compares message and code and leaves tags unread.
struct ParseCase {
    const char* what;
    std::string input;
    // A sum of bits, 127 setting all seven. As the cases show, 1 refuses a "<" inside a tag, 2 a
    // closing name that differs from the open element, 4 input that ends inside a tag, 8 a second
    // root, 16 elements left open at the end, 32 unusual characters in a tag name and 64 the same
    // in an attribute name.
    int32_t flags;
    // Accepted: the tags as describe() gives them. Refused: empty.
    const char* tags;
    int32_t code;         // of the refusal
    const char* message;  // of the refusal, null when accepted
};

TEST(PXMLParse, CasesOfTheReaderAndItsChecks) {
    // Byte positions in the messages count from zero. For a closing tag it is the position of its
    // ">": in "<a>x</b>" that is 7. For a stray "<" it is the "<" itself: 2 in "<a<b>". For a
    // second root it is the byte after its "<": 5 in "<a/><b/>". Inputs with a zero byte give
    // their length, 8 + 1 + 8 = 17 for the first, because a string built from the bare literal
    // would stop at the zero.
    const ParseCase cases[] = {
        {"byte-order mark and blank lines before the root, bytes after it", "\xEF\xBB\xBF\r\n\r\n<a>x</a>\r\ntrailing",
         127, "a=x", 0, nullptr},
        {"a zero byte ends the document", std::string("<a>x</a>\0<b>y</b>", 17), 127, "a=x", 0, nullptr},
        {"a zero byte inside an element leaves it open", std::string("<a>x\0</a>", 9), 127, "", 1,
         "Root tag (<a>) never closed"},
        {"text, comment, text: the text after the comment", "<a>one<!-- note -->two</a>", 127, "a=two", 0, nullptr},
        {"three hyphens do not end a comment", "<a>1<!-- x --->2-->3</a>", 127, "a=3", 0, nullptr},
        {"an empty comment", "<a>1<!---->2</a>", 127, "a=2", 0, nullptr},
        {"a comment that never ends ends the input", "<a>x<!-- never</a>", 127, "", 1, "Root tag (<a>) never closed"},
        {"declaration and instruction", "<?xml version=\"1.0\"?>\n<a>x</a>", 127, "a=x", 0, nullptr},
        {"inner line breaks remain, outer whitespace goes", "<a> \t\r\n one\r\n  two \n</a>", 127, "a=one\r\n  two",
         0, nullptr},
        {"start and end tag with nothing between: empty text", "<a><b></b><c/></a>", 127, "a|b^0=|c^0=", 0, nullptr},
        {"text around children is dropped", "<a>before<b>x</b>after</a>", 127, "a|b^0=x", 0, nullptr},
        {"\"/ >\" is no empty-element tag: the element stays open", "<r><a / ><b>x</b></a></r>", 127, "r|a^0|b^1=x", 0,
         nullptr},
        {"\"/ >\" left open is a mismatch for the next closing tag", "<r><a / ></r>", 127, "", 1,
         "Closing tag (</r>) at byte 12 doesn't match last opening tag (<a>)"},
        {"a blank between \"<\" and \"/\" is no closing tag", "< /a>", 0, "", -1,
         "Invalid tag name - no name or leading whitespace"},
        {"a closing tag of another name is refused", "<a>x</b>", 127, "", 1,
         "Closing tag (</b>) at byte 7 doesn't match last opening tag (<a>)"},
        {"a closing name that only begins the element's name is refused", "<abc>x</ab>", 127, "", 1,
         "Closing tag (</ab>) at byte 10 doesn't match last opening tag (<abc>)"},
        {"a mismatch passes when the closing tag meets a child with text", "<a><b>x</b></zzz>", 127, "a|b^0=x", 0,
         nullptr},
        {"without flag 2 any closing name closes", "<a>x</b>", 0, "a=x", 0, nullptr},
        {"DOCTYPE with flag 32", "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", 32, "", -1,
         "Invalid characters in tagname: !DOCTYPE"},
        {"CDATA with flag 32", "<![CDATA[x]]>", 32, "", -1, "Invalid characters in tagname: ![CDATA[x]]"},
        {"DOCTYPE read as a tag without flag 32", "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", 0, "!DOCTYPE|r^0=", 0, nullptr},
        {"CDATA read as a tag without flag 32", "<r><![CDATA[x]]></r>", 0, "r|![CDATA[x]]^0=", 0, nullptr},
        {"'>' inside a value ends the tag", "<a x=\"1>2\"/>", 127, "", -3, "Missing closing quotation for attribute: x"},
        {"an attribute without a value", "<a b/>", 0, "", -1, "Invalid attrib name - length overrun (not possible?)"},
        {"an attribute without a quotation mark", "<a b=1/>", 0, "", -2, "Missing opening quotation for attribute: b"},
        {"an empty tag", "<>", 0, "", -1, "Invalid tag name - no name or leading whitespace"},
        {"a tag-body refusal below a parent names the parent", "<r><q><a b/></q></r>", 0, "", -1, "Tag parent: q (1)"},
        {"flag 1 before the first tag", "<a<b>", 1, "", 1, "Opening tag at byte 2 before root tag is closed"},
        {"flag 1 inside an element", "<a><b</a>", 1, "", 1, "Opening tag at byte 5 before previous tag (<a>) is closed"},
        {"without flag 1 the \"<\" is part of the tag", "<a<b>x</a<b>", 0, "a<b=x", 0, nullptr},
        {"flag 4 before the first tag", "<a", 4, "", 1, "Reached EOF before closing root tag"},
        {"flag 4 inside an element", "<a>x</a", 4, "", 1, "Reached EOF before closing tag <a>"},
        {"without flag 4 the last tag runs to the end", "<a>x</a", 0, "a=x", 0, nullptr},
        {"without flag 4 an unterminated value stops at the end", "<a x='1", 0, "", -3,
         "Missing closing quotation for attribute: x"},
        {"without flag 4 a bare \"<\" at the end", "<a>x<", 0, "", -1, "Tag parent: a (0)"},
        {"flag 8: the offset just after the second root's \"<\"", "<a/><b/>", 8, "", -1,
         "Multiple root tags: <a> and then <b/> at byte 5"},
        {"without flag 8 several roots", "<a/><b>x</b>", 0, "a=|b=x", 0, nullptr},
        {"flag 16", "<a><b>", 16, "", 1, "Root tag (<a>) never closed"},
        {"without flag 16 open elements are kept", "<a><b>", 0, "a|b^0", 0, nullptr},
        {"flag 32: a digit first", "<1a/>", 32, "", -1, "Invalid characters in tagname: 1a"},
        {"flag 32: punctuation", "<a$b/>", 32, "", -1, "Invalid characters in tagname: a$b"},
        {"flag 32 allows - . : _ and UTF-8", "<x:a-b.c_d\xC3\xA9/>", 127, "x:a-b.c_d\xC3\xA9=", 0, nullptr},
        {"flag 64", "<a b$c=\"1\"/>", 64, "", -1, "Invalid attrib name - invalid characters: b$c"},
        {"a closing tag before any element", "</a><a/>", 0, "", 1, "Closing tag (</a>) at byte 3 has no open element"},
        {"a closing tag after the root was closed", "<a>x</a></a>", 0, "", 1,
         "Closing tag (</a>) at byte 11 has no open element"},
        {"an empty input", "", 127, "", 0, nullptr},
    };
    // Document and error chain are new for each case, so indices start at 0 again and no refusal
    // carries over.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        PXML document;
        ScopedErrorChain error;
        parseText(error, document, c.input, c.flags);
        if (c.message == nullptr) {
            EXPECT_FALSE(error) << messageOf(error.get());
            EXPECT_EQ(describe(document), c.tags);
        } else {
            // An assertion that ends the test, because the lines below follow the pointer that
            // error.get() returns. A missing refusal therefore also skips the remaining cases.
            ASSERT_TRUE(error);
            EXPECT_EQ(messageOf(error.get()), c.message);
            EXPECT_EQ(error.code(), c.code);
            // Refusals of the text itself carry no location. Errors about the stream or the file
            // do, as the tests of those further down expect.
            EXPECT_EQ(error.get()->location, nullptr);
        }
    }
}

// The bytes of tags where a reading can go wrong: long values, marks and entities inside them,
// a "<" or ">" or the end of the input where a tag does not expect them.
TEST(PXMLParse, TagsValuesAndTheEndOfTheInputAtTheEdges) {
    // Like ParseCase, with the attributes in the expected string and the cause of a refusal as an
    // extra column.
    struct Case {
        const char* what;
        std::string input;
        int32_t flags;
        const char* tags;     // accepted: as describeWithAttributes() gives them
        // When the tag has a parent, the reason moves into the cause and the outer message only
        // names the parent, as in "Tag parent: r (0)". The code stays that of the reason, for
        // example -3 for a missing closing mark both with and without a parent.
        int32_t code;         // refused: the code, the message and that of its cause (null: none)
        const char* message;  // null when accepted
        const char* cause;
    };
    // Several values are longer than sixteen bytes, or place an entity, a "<" or a ">" around that
    // position. In "0123456789abcd&quot;x" the entity covers bytes 14 to 19 of the value. In the
    // case that expects byte 29, "<r>" takes 0 to 2 and the opening mark is byte 8, so the twenty
    // characters fill 9 to 28 and the "<" follows at 29. Flags change the outcome of the same
    // bytes, so many inputs appear twice.
    const Case cases[] = {
        {"long values, an entity after sixteen bytes, the other mark inside",
         "<a v=\"0123456789abcdefghij&amp;klm\" w='say \"hi\" to everyone who is here' x=\"it's long, isn't it\"/>",
         127, "a[v=0123456789abcdefghij&klm,w=say \"hi\" to everyone who is here,x=it's long, isn't it]=", 0,
         nullptr, nullptr},
        {"an entity across sixteen bytes and a bare \"&\" last",
         "<a v=\"0123456789abcd&quot;x\" w=\"0123456789abcdef&\"/>", 127,
         "a[v=0123456789abcd\"x,w=0123456789abcdef&]=", 0, nullptr, nullptr},
        {"entities without their \";\"", "<a v=\"&amp\" w='x&'>&lt;&gt</a>", 127, "a[v=&amp,w=x&]=<&gt", 0, nullptr,
         nullptr},
        {"blanks around \"=\" and before \"/>\"", "<a  b = \"1\"  c\t=\n'2'\r\n/>", 127, "a[b=1,c=2]=", 0, nullptr,
         nullptr},
        {"an empty attribute name", "<a =\" v\"/>", 127, "a[= v]=", 0, nullptr, nullptr},
        {"\"/ >\" after an attribute leaves the element open", "<r><a x=\"1\" / ><b/></a></r>", 127,
         "r|a[x=1]^0|b^1=", 0, nullptr, nullptr},
        {"marks and \"/\" inside an attribute name without flag 64", "<a b\"c\"=\"d\" e/f='g'/>", 0,
         "a[b\"c\"=d,e/f=g]=", 0, nullptr, nullptr},
        {"a mark inside an attribute name with flag 64", "<a b\"c\"=\"d\"/>", 64, "", -1,
         "Invalid attrib name - invalid characters: b\"c\"", nullptr},
        {"a \"/\" inside an attribute name with flag 64", "<a e/f='g'/>", 64, "", -1,
         "Invalid attrib name - invalid characters: e/f", nullptr},
        {"an attribute name that runs to the \">\"", "<a b >", 0, "", -1,
         "Invalid attrib name - length overrun (not possible?)", nullptr},
        {"an \"=\" and no mark before the \">\"", "<r><a b =></a></r>", 0, "", -2, "Tag parent: r (0)",
         "Missing opening quotation for attribute: b"},
        {"without flag 1 a \"<\" inside a value is kept", "<a v=\"x<y\">t</a>", 0, "a[v=x<y]=t", 0, nullptr, nullptr},
        {"flag 1: a \"<\" inside a value", "<a v=\"x<y\">t</a>", 1, "", 1,
         "Opening tag at byte 7 before root tag is closed", nullptr},
        {"flag 1: a \"<\" after sixteen bytes of a value", "<r><a v=\"0123456789abcdefghij<klmnopqrstuvwxyz\"/></r>", 1,
         "", 1, "Opening tag at byte 29 before previous tag (<r>) is closed", nullptr},
        {"without flag 1 a \"<\" after sixteen bytes of a value is kept",
         "<a v=\"0123456789abcdefghij<klmnopqrstuvwxyz\"/>", 0, "a[v=0123456789abcdefghij<klmnopqrstuvwxyz]=", 0,
         nullptr, nullptr},
        {"flag 1: a \"<\" inside a closing tag", "<a>x</a<b>", 1, "", 1,
         "Opening tag at byte 7 before previous tag (<a>) is closed", nullptr},
        {"flag 1: a \"<\" as the last byte", "<a<", 1, "", 1, "Opening tag at byte 2 before root tag is closed",
         nullptr},
        {"without flag 1 a \"<\" as the last byte", "<a<", 0, "a<", 0, nullptr, nullptr},
        {"a \">\" after sixteen bytes of a value ends the tag", "<a v=\"0123456789abcdefghij>klmnopqrstuvwxyz\"/>", 127,
         "", -3, "Missing closing quotation for attribute: v", nullptr},
        {"a \">\" inside a value below a parent", "<r><a v=\"1>2\"/></r>", 127, "", -3, "Tag parent: r (0)",
         "Missing closing quotation for attribute: v"},
        {"flag 4: a long value at the end", "<a v=\"0123456789abcdefghijklmnop", 4, "", 1,
         "Reached EOF before closing root tag", nullptr},
        {"without flag 4 a long value at the end", "<a v=\"0123456789abcdefghijklmnop", 1, "", -3,
         "Missing closing quotation for attribute: v", nullptr},
        {"without flag 4 a value closed by the last byte", "<a v=\"0123456789abcdef\"", 0, "a[v=0123456789abcdef]", 0,
         nullptr, nullptr},
        {"without flag 4 an entity closed by the last byte", "<a v='&quot;'", 0, "a[v=\"]", 0, nullptr, nullptr},
        {"without flag 4 an entity cut by the end", "<a v=\"&am", 0, "", -3,
         "Missing closing quotation for attribute: v", nullptr},
        {"a zero byte inside a long value", std::string("<a v=\"0123456789abcdefghij\0\"/>", 30), 0, "", -3,
         "Missing closing quotation for attribute: v", nullptr},
        {"a zero byte right after a tag name", std::string("<a\0>", 4), 0, "a", 0, nullptr, nullptr},
        {"flag 4: a zero byte right after a tag name", std::string("<a\0>", 4), 4, "", 1,
         "Reached EOF before closing root tag", nullptr},
        {"blanks before the \">\" of a closing tag", "<a><b>x</b >y</a\r\n>", 127, "a|b^0=x", 0, nullptr, nullptr},
        {"a blank after the \"/\" of a closing tag", "<a>x</ a>", 127, "", 1,
         "Closing tag (</ a>) at byte 8 doesn't match last opening tag (<a>)", nullptr},
        {"flag 8 names the whole second root", "<a/><b x=\"1\" / >", 8, "", -1,
         "Multiple root tags: <a> and then <b x=\"1\" /> at byte 5", nullptr},
        {"a comment cut by the end after the root", "<a>x</a><!-- --", 127, "a=x", 0, nullptr, nullptr},
        {"\"-- >\" does not end a comment", "<a><!-- x -- >y</a>", 127, "", 1, "Root tag (<a>) never closed", nullptr},
        {"an instruction cut by the end", "<a>x</a><?pi", 127, "a=x", 0, nullptr, nullptr},
        {"CDATA cut by the end without flag 4", "<r><![CDATA[x", 0, "r|![CDATA[x^0", 0, nullptr, nullptr},
        {"CDATA cut by the end with flag 4", "<r><![CDATA[x", 4, "", 1, "Reached EOF before closing tag <r>",
         nullptr},
        {"CDATA cut by the end with flag 32", "<r><![CDATA[x", 32, "", -1, "Tag parent: r (0)",
         "Invalid characters in tagname: ![CDATA[x"},
        {"a \">\" inside CDATA ends the tag", "<r><![CDATA[a>b]]></r>", 0, "r|![CDATA[a^0=b]]>", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PXML document;
        ScopedErrorChain error;
        parseText(error, document, c.input, c.flags);
        if (c.message == nullptr) {
            EXPECT_FALSE(error) << messageOf(error.get());
            // Compares attribute names and values too, which describe() would leave out; a value
            // cut short or an entity left undecoded shows up here.
            EXPECT_EQ(describeWithAttributes(document), c.tags);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(messageOf(error.get()), c.message);
        EXPECT_EQ(error.code(), c.code);
        // A null cause in the table and a chain without a cause both turn into an empty string, so
        // this line also catches a cause that should not be there.
        EXPECT_EQ(messageOf(error.get()->cause), c.cause != nullptr ? c.cause : "");
    }
}

TEST(PXMLParse, RefusalsBelowAParentKeepTheCodeOfTheTagBody) {
    PXML document;
    ScopedErrorChain error;
    // Tag q lies below r, which is tag 0, so the refusal of its attribute is wrapped in a message
    // that names r and that index.
    parseText(error, document, "<r><q a=1/></r>", 127);
    ASSERT_TRUE(error);
    // -2 belongs to the missing opening mark. The wrapping error must repeat it, since callers
    // read the code from the outermost error.
    EXPECT_EQ(error.code(), -2);
    EXPECT_STREQ(error.get()->message, "Tag parent: r (0)");
    // Stops the test here when there is no cause, since the next line reads through the pointer.
    ASSERT_NE(error.get()->cause, nullptr);
    EXPECT_STREQ(error.get()->cause->message, "Missing opening quotation for attribute: a");
}

TEST(PXMLParse, AttributesQuotesEntitiesAndDuplicates) {
    PXML document;
    ScopedErrorChain error;
    // One tag holds every way of quoting: both kinds of marks, the other mark inside a value,
    // stray text between "=" and the value, and neighbours without a blank between them. The
    // element text repeats the entity cases, so values and texts are held to the same decoding
    // rules.
    parseText(error, document,
              "<a d=\"two\" s='one' q='say \"hi\"' p=\"it's\" n =  junk \"skipped\"x=\"1\"y='2' "
              "e=\"&#65;&AMP;&Lt;&gT;&QUOT;&apos;&amp;amp;&unknown;&\">"
              "&#65; &AMP; &quot;&apos;&gt;&lt;&amp;amp; &nbsp;</a>",
              127);
    ASSERT_FALSE(error) << messageOf(error.get());
    EXPECT_STREQ(document.GetAttribute(0, "d"), "two");
    EXPECT_STREQ(document.GetAttribute(0, "s"), "one");
    EXPECT_STREQ(document.GetAttribute(0, "q"), "say \"hi\"");
    EXPECT_STREQ(document.GetAttribute(0, "p"), "it's");
    EXPECT_STREQ(document.GetAttribute(0, "n"), "skipped") << "what lies before the opening mark is skipped";
    EXPECT_STREQ(document.GetAttribute(0, "x"), "1") << "no blank is needed between attributes";
    EXPECT_STREQ(document.GetAttribute(0, "y"), "2");
    // Only the exact lower-case spellings are entities.
    EXPECT_STREQ(document.GetAttribute(0, "e"), "&#65;&AMP;&Lt;&gT;&QUOT;'&amp;&unknown;&");
    EXPECT_STREQ(document.GetTag(0)->text, "&#65; &AMP; \"'><&amp; &nbsp;");
    // The length counts the decoded text without its terminator, so it is shorter than the source
    // wherever an entity was replaced.
    EXPECT_EQ(document.GetTag(0)->textLength, int32_t(std::strlen(document.GetTag(0)->text)));

    PXML duplicates;
    parseText(error, duplicates, "<a Name=\"1\" NAME='2' name=\"3\" other=\"4\"/>", 127);
    ASSERT_FALSE(error);
    const PXMLAttributeList* list = duplicates.GetTag(0)->attributes;
    ASSERT_NE(list, nullptr);
    // Duplicates are neither merged nor refused. The list keeps them in source order with their
    // own spelling, and only a lookup by name chooses among them.
    ASSERT_EQ(list->count(), 4) << "every occurrence remains";
    EXPECT_STREQ((*list)[0].name, "Name");
    EXPECT_STREQ((*list)[1].name, "NAME");
    // Attribute names compare without regard to case, so Name, NAME and name all match "nAmE" and
    // the third value wins. Tag names, by contrast, compare with case.
    EXPECT_STREQ(duplicates.GetAttribute(0, "nAmE"), "3") << "the last one counts";
    EXPECT_STREQ(list->find("NAME"), "3");
    EXPECT_EQ(duplicates.GetAttribute(0, "missing"), nullptr);
    // The document has only tag 0, so 1 and -1 lie just outside on either side. Both answer null,
    // the same as a missing attribute.
    EXPECT_EQ(duplicates.GetAttribute(1, "name"), nullptr);
    EXPECT_EQ(duplicates.GetAttribute(-1, "name"), nullptr);
}

TEST(PXMLParse, EveryTagHasAnAttributeListAndNamesCompareWithCase) {
    PXML document;
    ScopedErrorChain error;
    // The tags are R 0, a 1, A 2 and a 3; the two spellings of the letter must not match each
    // other.
    parseText(error, document, "<R><a/><A>x</A><a>y</a></R>", 127);
    ASSERT_FALSE(error);
    for (int32_t i = 0; i < document.GetTagCount(); ++i) {
        // Holds for elements written without attributes too: their list is empty but present.
        ASSERT_NE(document.GetTag(i)->attributes, nullptr);
        EXPECT_EQ(document.GetTag(i)->index, i);
    }
    // The second argument is the index after which the search starts, so -1 covers the whole
    // array. Passing the last result gives the next match: -1 finds 1, 1 finds 3, and 3 finds
    // nothing.
    EXPECT_EQ(document.FindTag("a", -1), 1);
    EXPECT_EQ(document.FindTag("a", 1), 3);
    EXPECT_EQ(document.FindTag("a", 3), -1);
    EXPECT_EQ(document.FindTag("r", -1), -1);
    // Restricts the search to direct children of the first argument, with the last argument again
    // meaning "after this index". Parent -1 searches the top level, where only R lies.
    EXPECT_EQ(document.FindChild(0, "A", -1), 2);
    EXPECT_EQ(document.FindChild(0, "a", 1), 3);
    EXPECT_EQ(document.FindChild(-1, "R", -1), 0);
    EXPECT_EQ(document.FindChild(-1, "a", -1), -1) << "not at top level";
}

// Gives every lookup test the same twelve tags. The tests hard-code the indices noted beside the
// input, so adding or moving an element here means renumbering the expected results.
class PXMLLookup : public ::testing::Test {
protected:
    void SetUp() override {
        ScopedErrorChain error;
        // Flag 8 has to stay off because the text has two roots. An element takes its index when
        // it opens, so a parent comes before its descendants, and 12 is the first index that does
        // not exist.
        parseText(error, document,
                  "<root>"                                             // 0
                  "<A><C>c1</C><B><C>deep</C></B></A>"                 // 1 A, 2 C, 3 B, 4 C
                  "<V>1</V><V>2</V><V>3</V>"                           // 5, 6, 7
                  "<D/>"                                               // 8
                  "</root><other><A><C>c2</C></A></other>",            // 9 other, 10 A, 11 C
                  0);
        // A failed assertion in SetUp keeps the test body from running, so the lookups are not
        // tried on a half-built tree.
        ASSERT_FALSE(error);
    }
    PXML document;
};

// A start of -1 searches from the top; another start only accepts results that come later. A
// component that matches nothing is passed over unless it is the last: for "root/Missing/A", root
// gives 0, Missing gives nothing and A is then sought below 0, giving 1.
TEST_F(PXMLLookup, FindPathPassesOverAMissingComponentButNotAMissingLastOne) {
    struct Case {
        const char* path;
        int32_t start;
        // Index of the tag that matched the last component, or -1 when that component found
        // nothing.
        int32_t result;
        // The tags matched on the way, in path order. It can be filled although the result is -1:
        // "root/A/Missing" records 0 and 1 before it fails.
        std::vector<int32_t> matches;
    } cases[] = {
        {"root/A/C", -1, 2, {0, 1, 2}},
        {"/root/A/C", -1, 2, {0, 1, 2}},
        {"root/Missing/A", -1, 1, {0, 1}},  // the third directly below the first
        {"root/A/Missing", -1, -1, {0, 1}},  // earlier matches are still recorded
        {"Missing/root", -1, 0, {0}},
        {"root/A/", -1, -1, {0, 1}},         // a trailing "/" matches nothing
        {"root//A", -1, 1, {0, 1}},
        {"", -1, -1, {}},
        {"V", 5, 6, {6}},                    // later siblings of the start only
        {"V", 6, 7, {7}},
        {"V", 7, -1, {}},
        {"root/V", 5, 6, {6}},               // the next element at the same path
        {"A", 0, -1, {}},                    // siblings of the start, not its children
        {"other/A/C", 0, 11, {9, 10, 11}},
        {"root", 0, -1, {}},                 // never the start itself
        {"root", 99, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + std::to_string(c.start));
        // A new array for each case, so the recorded matches of one path cannot mix with those of
        // the next.
        GrowableArray<int32_t> matches(100);
        EXPECT_EQ(document.FindPath(c.path, c.start, &matches), c.result);
        // The array is built with 100 here; after the call step() must read -1.
        EXPECT_EQ(matches.step(), -1);
        EXPECT_EQ(std::vector<int32_t>(matches.begin(), matches.end()), c.matches);
        // The match array is optional, and leaving it out must not change the answer.
        EXPECT_EQ(document.FindPath(c.path, c.start, nullptr), c.result);
    }
}

// Stricter than FindPath about missing components, and it starts from a parent, not from a
// sibling. "root/Missing/A" fails here but gives 1 there, and so does "root//A". A trailing "/" is
// ignored here, so "root/A/" gives 1, where FindPath gives -1.
TEST_F(PXMLLookup, FindChildPathNeedsEveryComponent) {
    struct Case {
        // Searches start below this tag. From 1, "B/C" goes to 3 and then 4, passing by the C at 2
        // that lies directly under A. Both 12 and -2 are out of range and find nothing.
        int32_t parent;
        const char* path;
        int32_t result;
    } cases[] = {
        {-1, "root/A/C", 2}, {-1, "/root/A/B/C", 4}, {-1, "root/A/", 1}, {1, "B/C", 4},     {-1, "root/Missing/A", -1},
        {-1, "root/A/Missing", -1}, {-1, "root//A", -1}, {-1, "", -1},  {-1, "/", -1},    {0, "V", 5},
        {12, "A", -1},       {-2, "root", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(document.FindChildPath(c.parent, c.path), c.result);
    }
}

TEST_F(PXMLLookup, GetChildrenAppendsInOrderAndRefusesAnIndexOutOfRange) {
    GrowableArray<int32_t> children(100);
    // An entry put in beforehand shows that the call appends: it must still be first, ahead of the
    // children.
    ASSERT_TRUE(children.append(42));
    EXPECT_EQ(document.GetChildren(0, children), 0);
    EXPECT_EQ(children.step(), -1);
    // Only direct children are listed. The tags 2, 3 and 4 lie deeper, below A, and are absent.
    EXPECT_EQ(std::vector<int32_t>(children.begin(), children.end()), (std::vector<int32_t>{42, 1, 5, 6, 7, 8}));

    GrowableArray<int32_t> top;
    // Parent -1 lists the roots. The second one is 9 because the tree below the first takes 0 to
    // 8.
    EXPECT_EQ(document.GetChildren(-1, top), 0);
    EXPECT_EQ(std::vector<int32_t>(top.begin(), top.end()), (std::vector<int32_t>{0, 9}));

    GrowableArray<int32_t> none;
    // D exists but has no children, which is a success with nothing appended. A return value other
    // than 0 is kept for an index that names no tag.
    EXPECT_EQ(document.GetChildren(8, none), 0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_NE(document.GetChildren(12, none), 0);
    EXPECT_NE(document.GetChildren(-2, none), 0);
    // The refused calls must leave the array as it was.
    EXPECT_EQ(none.count(), 0);
}

TEST(PXMLParse, ParsingAddsToTheDocumentAndInsertsBelowAParent) {
    PXML document;
    ScopedErrorChain error;
    parseText(error, document, "<root><slot/></root>", 127);
    ASSERT_FALSE(error);
    // Inserted below slot, tag 1, the new elements continue the numbering as 2 and 3. They count
    // as children of slot, so flag 8 does not object to there being two.
    parseText(error, document, "<x a=\"1\">one</x><y/>", 127, 1);
    ASSERT_FALSE(error) << messageOf(error.get()) << ": several top-level tags below a parent are no second root";
    EXPECT_EQ(describe(document), "root|slot^0=|x^1=one|y^1=");
    EXPECT_STREQ(document.GetAttribute(2, "A"), "1");

    // With flag 16 the unclosed z is refused, and the message names the tag that was inserted
    // under.
    parseText(error, document, "<z>", 127, 1);
    EXPECT_EQ(messageOf(error.get()), "Root tag (<slot>) never closed") << "names the parent inserted under";
    parseText(error, document, "<z b/>", 127, 1);
    EXPECT_EQ(messageOf(error.get()), "Tag parent: slot (1)");
    // The ">" of "</slot>" is byte 6. Although the name fits the parent, the parent does not count
    // as an open element of this input, so the closing tag has nothing to close.
    parseText(error, document, "</slot>", 127, 1);
    EXPECT_EQ(messageOf(error.get()), "Closing tag (</slot>) at byte 6 has no open element")
        << "an insertion never closes its parent";

    // Taken after the refused insertions, so nothing is assumed about what they left in the array.
    // As a parent this number is the first index that does not exist.
    int32_t count = document.GetTagCount();
    parseText(error, document, "<x/>", 127, count);
    EXPECT_EQ(error.code(), 4);
    EXPECT_EQ(messageOf(error.get()), "Trying to insert XML with non-existent parent tag");
    EXPECT_EQ(error.get()->location, nullptr);
    // Only -1 means "no parent"; any smaller number has to be refused like an index past the end.
    parseText(error, document, "<x/>", 127, -2);
    EXPECT_EQ(error.code(), 4);
    // An insertion with a bad parent must add no tags, neither for the index past the end nor for
    // -2.
    EXPECT_EQ(document.GetTagCount(), count);
}

// The children of every tag as the tag array says, scanned: what the lookups must answer.
std::vector<int32_t> scannedChildren(const PXML& document, int32_t parent) {
    std::vector<int32_t> children;
    for (int32_t i = 0; i < document.GetTagCount(); ++i) {
        if (document.GetTag(i)->parent == parent) children.push_back(i);
    }
    return children;
}

// Children that come long after their parent: tags added below an earlier tag by SetPath and by
// a parse inserted below it, also when memory runs out on the way.
TEST(PXMLParse, TheLookupsFindChildrenAddedAfterOtherTags) {
    // Each round rebuilds the document and moves the injected failure to another allocation, so
    // the additions break off at different points. Whatever was added by then must still be found
    // consistently.
    for (int32_t failing = 0; failing < 40; ++failing) {
        SCOPED_TRACE(failing);
        PXML document;
        ScopedErrorChain error;
        // Starts with a 0, b 1, c 2, d 3 and e 4. Everything added to a from here on gets an index
        // behind d and e, so the children of a no longer lie together.
        parseText(error, document, "<a><b/><c/></a><d><e/></d>", 0);
        ASSERT_FALSE(error);
        {
            // The inner block ends the injected failure before the checks below, which fill arrays
            // of their own. Results inside it are discarded, since each step may succeed or fail
            // depending on the round.
            ScopedAllocationFailure failure(failing);
            (void)document.SetPath(0, "f/g", "text", false);
            (void)document.SetPath(-1, "h", nullptr, false);
            (void)document.SetPath(3, "c", nullptr, true);
            parseText(error, document, "<x/><c/>", 127, 0);
        }
        // Begins at -1 so that the top level, where h is added, is compared as well.
        for (int32_t parent = -1; parent < document.GetTagCount(); ++parent) {
            GrowableArray<int32_t> children;
            ASSERT_EQ(document.GetChildren(parent, children), 0);
            EXPECT_EQ(std::vector<int32_t>(children.begin(), children.end()), scannedChildren(document, parent))
                << "below " << parent;
            std::vector<int32_t> named;
            // Walks the matches by passing each result back as the index to search after, until -1
            // ends it. This checks that no child named c is skipped or returned twice.
            for (int32_t at = document.FindChild(parent, "c", -1); at >= 0; at = document.FindChild(parent, "c", at))
                named.push_back(at);
            std::vector<int32_t> expected;
            for (int32_t child : scannedChildren(document, parent)) {
                // The same filter applied to the scanned children: names compare with case, as in
                // the tag lookups.
                if (std::strcmp(document.GetTag(child)->name, "c") == 0) expected.push_back(child);
            }
            EXPECT_EQ(named, expected) << "below " << parent;
        }
        // The first parse leaves five tags, and f, g and h bring them to eight. Above seven the
        // path a/f/g is therefore expected to exist, and both path lookups must agree on it.
        if (document.GetTagCount() > 7) {
            EXPECT_EQ(document.FindChildPath(-1, "a/f/g"), document.FindPath("a/f/g", -1, nullptr));
            EXPECT_GE(document.FindChildPath(-1, "a/f/g"), 0);
        }
    }
}

TEST(PXMLParse, NamesAndTextsOutliveGrowthOfTheTagArray) {
    PXML document;
    ScopedErrorChain error;
    parseText(error, document, "<a k=\"v\">first</a>", 0);
    ASSERT_FALSE(error);
    // These pointers are kept across the second parse and not fetched again. If the strings lived
    // in memory that moves when the array grows, the comparisons at the end would read stale
    // storage.
    const char* name = document.GetTag(0)->name;
    const char* text = document.GetTag(0)->text;
    const char* value = document.GetAttribute(0, "k");
    std::string many;
    // Adds enough tags to outgrow the array's first storage many times over. Flags are 0 because
    // each b is a root of its own.
    for (int i = 0; i < 5000; ++i) many += "<b>t</b>";
    parseText(error, document, many, 0);
    ASSERT_FALSE(error);
    // One tag from the first parse and 5000 from the second, proof that the second parse appended.
    ASSERT_EQ(document.GetTagCount(), 5001);
    EXPECT_STREQ(name, "a");
    EXPECT_STREQ(text, "first");
    EXPECT_STREQ(value, "v");
}

// A stream that reports what it is told to, for the reading step.
class ScriptedStream : public PBufStream {
public:
    // Attaches to the member and not to the parameter, which has been moved from and is gone once
    // the constructor ends. The stream then reads its bytes from the object itself.
    explicit ScriptedStream(std::string bytes) : bytes_(std::move(bytes)) { Attach(bytes_.data(), int32_t(bytes_.size())); }
    // Any value from -1 up is reported as it stands. -1 has to count as a scripted answer, since
    // it is how a stream says that it cannot tell its size.
    int64_t GetSize() const override { return size >= -1 ? size : PBufStream::GetSize(); }
    void Open(ErrorChain** error) override {
        // Fails before the base is asked, so a refused opening leaves nothing open to be closed.
        if (failOpen) {
            makeError(error, "ScriptedStream::Open", 2, "The system cannot find the file specified.");
            return;
        }
        PBufStream::Open(error);
    }
    void Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) override {
        // Counted before the scripted failure, so an attempt that fails still counts as a read.
        ++reads;
        if (failRead) {
            *count = 0;
            makeError(error, "ScriptedStream::Read", 5, "Access is denied.");
            return;
        }
        PBufStream::Read(error, buffer, n, count);
    }

    int64_t size = -2;  // -2: the real size
    bool failOpen = false;
    bool failRead = false;
    int reads = 0;

private:
    std::string bytes_;
};

// Tries each way the stream can fail the parser before any text is parsed. The document must stay
// empty and the stream must end up closed in all of them.
TEST(PXMLParse, StreamFailuresAndImpossibleSizes) {
    struct Case {
        const char* what;
        // The size the stream claims, with -2 for its real one. The content is 8 bytes, so a claim
        // of 10 makes the read come up short and is refused with code 3.
        int64_t size;
        bool failOpen;
        bool failRead;
        // Null for the short read, which is reported without a location. The string comparison
        // below accepts two null pointers as equal.
        const char* location;
        int32_t code;
        const char* message;
        // Whether a read is attempted at all. Sizes are checked first, so an unknown or excessive
        // size is refused without touching the data, while a short or failing read is only noticed
        // by trying.
        bool reads;
    } cases[] = {
        {"a size the stream cannot tell", -1, false, false, "PXML::ParseAndInsertStreamStrict", -1,
         "The size of the input stream could not be determined", false},
        {"a size that leaves no room for the terminators", int64_t{INT32_MAX}, false, false,
         "PXML::ParseAndInsertStreamStrict", -1, "Input stream too big for parsing (size: 2147483647)", false},
        {"a size beyond an int", int64_t{1} << 40, false, false, "PXML::ParseAndInsertStreamStrict", -1,
         "Input stream too big for parsing (size: 1099511627776)", false},
        {"a short read", 10, false, false, nullptr, 3, "Read data does not match file size (read: 8, file size: 10)",
         true},
        {"a read error", -2, false, true, "PXML::ParseAndInsertStreamStrict", -1,
         "Error occurred while reading the input stream: [ScriptedStream::Read] Access is denied.", true},
        {"an open error", -2, true, false, "PXML::ParseAndInsertStreamStrict", -1,
         "The provided stream could not be opened", false},
    };
    // The largest 32-bit size is refused because the terminators would push the buffer past the
    // range. The size 1 << 40 is 1099511627776, written from a 64-bit one since shifting an int
    // that far is undefined; the message must print it whole and not cut down to 32 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedStream stream("<a>x</a>");
        stream.size = c.size;
        stream.failOpen = c.failOpen;
        stream.failRead = c.failRead;
        PXML document;
        ScopedErrorChain error;
        document.ParseStreamStrict(error.out(), &stream, 127);
        ASSERT_TRUE(error);
        EXPECT_STREQ(error.get()->location, c.location);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_STREQ(error.get()->message, c.message);
        EXPECT_EQ(stream.reads > 0, c.reads);
        // Must also hold when reading failed halfway, where the stream had already been opened.
        EXPECT_EQ(stream.GetOpenCount(), 0);
        EXPECT_EQ(document.GetTagCount(), 0);
    }
}

TEST(PXMLParse, ParseFileStrictWrapsWithThePath) {
    ostra_test::ScopedMachineRoot root;
    // Files are written with native paths below the temporary root and opened through Windows
    // paths: "/drive_c/d/good.xml" is what "C:\\d\\good.xml" refers to.
    ostra_test::writeNativeFile(root.path() + "/drive_c/d/good.xml", "<a><b k='v'>x</b></a>");
    ostra_test::writeNativeFile(root.path() + "/drive_c/d/bad.xml", "<a><b>x</b>");
    PXML document;
    ScopedErrorChain error;
    document.ParseFileStrict(error.out(), "C:\\d\\good.xml", 127);
    ASSERT_FALSE(error) << messageOf(error.get());
    EXPECT_STREQ(document.GetAttribute(1, "K"), "v");

    PXML bad;
    // The file is readable but its root is never closed, so this reaches the parser and tests the
    // wrapping, not the opening.
    bad.ParseFileStrict(error.out(), "C:\\d\\bad.xml", 127);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->location, "PXML::ParseFileStrict");
    // The outer error adds the path, which the parser does not know; its own message is kept as
    // the cause.
    EXPECT_STREQ(error.get()->message, "Failed parsing XML file: C:\\d\\bad.xml");
    EXPECT_EQ(error.code(), 1) << "the code of the refusal it wraps";
    ASSERT_NE(error.get()->cause, nullptr);
    EXPECT_STREQ(error.get()->cause->message, "Root tag (<a>) never closed");

    // A file that cannot be opened has a message of its own and the code -1. The reason for the
    // failed opening is still attached as the cause.
    bad.ParseFileStrict(error.out(), "C:\\d\\missing.xml", 127);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->message, "Could not open file C:\\d\\missing.xml for parsing.");
    EXPECT_EQ(error.code(), -1);
    EXPECT_NE(error.get()->cause, nullptr);

    // The cast gives the list a single element type; a bare nullptr beside a string literal would
    // not let the loop deduce one. Null and empty names must be refused alike.
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        bad.ParseFileStrict(error.out(), empty, 127);
        ASSERT_TRUE(error);
        EXPECT_STREQ(error.get()->location, "PXML::ParseFileStrict");
        EXPECT_STREQ(error.get()->message, "Empty file name");
        EXPECT_EQ(error.code(), -1);
    }
}

TEST(PXMLParse, ExhaustedMemoryIsAFailureNeverASuccess) {
    // One root and fifty children make 51 tags, the last with index 50. Each child has an entity
    // in a value, so decoding is part of what can run out of memory.
    std::string text = "<r>";
    for (int i = 0; i < 50; ++i) text += "<e a=\"1\" b=\"&amp;\">t</e>";
    text += "</r>";
    // Fail each allocation in turn, until the parse makes fewer allocations than that.
    for (int32_t n = 1;; ++n) {
        // Bounds the loop, which otherwise ends only when a parse gets by without reaching its
        // failure.
        ASSERT_LT(n, 1000);
        SCOPED_TRACE(n);
        PXML document;
        ScopedErrorChain error;
        // Read while the failure is still armed. A value above zero means the parse finished
        // before the chosen allocation came up, so all earlier ones have had their turn.
        int32_t pending;
        {
            ScopedAllocationFailure failure(n);
            parseText(error, document, text, 127);
            pending = allocationsUntilFailure();
        }
        // An error is a valid outcome here. Without one the document has to be complete, and the
        // last tag is checked because it would be the first to suffer from a parse that stopped
        // early and said nothing.
        if (!error) {
            ASSERT_EQ(document.GetTagCount(), 51);
            EXPECT_STREQ(document.GetAttribute(50, "b"), "&");
            EXPECT_STREQ(document.GetTag(50)->text, "t");
        }
        if (pending > 0) {
            // Guards the test itself: ending in the first rounds would suggest that the parser's
            // allocations are not being counted.
            EXPECT_GT(n, 3) << "the parse allocates a few times";
            break;
        }
    }
}

TEST(PXMLStringPool, LargeRequestsLeaveTheCurrentBlockCurrent) {
    PXMLStringPool pool;
    char* a = pool.copy("abc");
    // Three letters and the terminator.
    EXPECT_EQ(pool.used(), 4);
    // Too large to share the current block, so it gets one of its own and the block count rises to
    // 2.
    char* big = static_cast<char*>(pool.allocate(1000));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(pool.blockCount(), 2);
    char* b = pool.copy("de");
    // The first string took 4 bytes, so the next one starts right behind it. If the large request
    // had become the current block, the rest of the first block would have been lost.
    EXPECT_EQ(b, a + 4) << "cut from the same block as before";
    // After 4 + 3 = 7 bytes the current block has no room for 250 more. Unlike the large request,
    // this one makes its new block the current one, which is why used() then reads 250.
    char* full = static_cast<char*>(pool.allocate(250));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(pool.blockCount(), 3) << "what does not fit opens a new block";
    EXPECT_EQ(pool.used(), 250);
    // 250 is not a multiple of 8, so the next free offset cannot simply be handed out and the pool
    // has to move to an aligned address.
    void* aligned = pool.allocate(8, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 8, 0u);
    // A request for nothing returns null and not a pointer to zero bytes.
    EXPECT_EQ(pool.allocate(0), nullptr);
    // Strings handed out earlier must keep their place and content while further blocks are
    // opened.
    EXPECT_STREQ(a, "abc");
    EXPECT_STREQ(b, "de");
}

}  // namespace
