/*
 * Turns a page of HTML into plain text in one forward pass. Reader moves at_ through the page,
 * hands tags, character references, white space and text to their own handlers, and collects the
 * result in out_. Blanks wait in space_ until text follows, and line breaks are counted against
 * the end of out_, so neighbouring blocks do not pile up empty lines. No element tree is built:
 * the depth of pre, the stack of open lists and the cell count of the row are the only structure
 * remembered.
 */
#include "textui/HtmlText.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The longest character reference read, "&" and ";" not counted.
constexpr size_t kLongestReference = 32;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The Latin-1 names, U+00A0 to U+00FF in order.
constexpr const char* kLatin1Names[] = {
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
// The position in the table is the code point less 0xA0: "eacute" is entry 73, and 0xA0 + 73 is
// 0xE9. A name lost or added would shift all after it; this check catches a wrong count, but not a
// wrong order.
static_assert(sizeof kLatin1Names / sizeof kLatin1Names[0] == 96, "U+00A0 to U+00FF");

struct NamedCharacter {
    const char* name;
    char32_t character;
};

// Names are matched with case, as "dagger" and "Dagger" are different signs.
constexpr NamedCharacter kOtherNames[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
    {"OElig", 0x0152},   {"oelig", 0x0153},   {"Scaron", 0x0160},  {"scaron", 0x0161},  {"Yuml", 0x0178},
    {"fnof", 0x0192},    {"circ", 0x02C6},    {"tilde", 0x02DC},   {"ensp", 0x2002},    {"emsp", 0x2003},
    {"thinsp", 0x2009},  {"ndash", 0x2013},   {"mdash", 0x2014},   {"lsquo", 0x2018},   {"rsquo", 0x2019},
    {"sbquo", 0x201A},   {"ldquo", 0x201C},   {"rdquo", 0x201D},   {"bdquo", 0x201E},   {"dagger", 0x2020},
    {"Dagger", 0x2021},  {"bull", 0x2022},    {"hellip", 0x2026},  {"permil", 0x2030},  {"prime", 0x2032},
    {"lsaquo", 0x2039},  {"rsaquo", 0x203A},  {"euro", 0x20AC},    {"trade", 0x2122},
};

// The elements whose content is no text of the page.
constexpr const char* kHiddenElements[] = {"head", "script", "style", "title", "noscript", "template"};
// The blocks that stand apart from what is around them by an empty line.
constexpr const char* kParagraphElements[] = {"p",       "h1",      "h2",     "h3",     "h4",   "h5",
                                              "h6",      "blockquote", "pre", "table", "ul",   "ol",
                                              "dl",      "hr",      "address", "figure", "form", "fieldset"};
// The blocks that begin and end a line.
constexpr const char* kLineElements[] = {"div",    "tr",      "li",   "dt",     "dd",  "caption", "section",
                                         "article", "header", "footer", "nav", "aside", "main",  "body"};

// The comparison is exact and the tables are in lower case, so the name must be lowered first, as
// tag() does.
bool among(const std::string& name, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (name == names[i]) return true;
    return false;
}

// Takes the length from the array's type, so a table can grow without a count to keep in step.
template <size_t N>
bool among(const std::string& name, const char* const (&names)[N]) {
    return among(name, names, N);
}

// Plain comparisons work for the bytes of UTF-8 sequences too, which may be negative as char and
// must not be passed to the C library's isspace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Writes one to four bytes: U+00E9 becomes 0xC3 0xA9, the upper bits 3 in the first byte and the
// lower six bits 0x29 in the second. The caller must pass a valid code point; referencedCharacter
// lets no surrogate and nothing above 0x10FFFF through.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character of a reference's name ("eacute", "#233", "#xE9"); 0 for none.
char32_t referencedCharacter(const std::string& name) {
    if (name.size() >= 2 && name[0] == '#') {
        const bool hexadecimal = name[1] == 'x' || name[1] == 'X';
        const size_t first = hexadecimal ? 2 : 1;
        // "#x" without a digit is no reference and stays as written.
        if (first >= name.size()) return 0;
        uint32_t value = 0;
        for (size_t i = first; i < name.size(); ++i) {
            const char c = lower(name[i]);
            uint32_t digit = 0;
            if (c >= '0' && c <= '9') {
                digit = static_cast<uint32_t>(c - '0');
            } else if (hexadecimal && c >= 'a' && c <= 'f') {
                digit = static_cast<uint32_t>(c - 'a' + 10);
            } else {
                return 0;
            }
            value = value * (hexadecimal ? 16 : 10) + digit;
            // Checking after each digit keeps the value small enough for the next step: 0x10FFFF *
            // 16 + 15 still fits in 32 bits. The digits that follow are not looked at any more.
            if (value > kLastCodePoint) return kReplacementCharacter;
        }
        // No control character but the white space, and no half of a surrogate pair.
        if (value == 0 || (value < 0x20 && !isSpace(static_cast<char>(value))) || (value >= 0x7F && value < 0xA0) ||
            (value >= 0xD800 && value <= 0xDFFF))
            return kReplacementCharacter;
        return value;
    }
    for (size_t i = 0; i < sizeof kLatin1Names / sizeof kLatin1Names[0]; ++i)
        if (name == kLatin1Names[i]) return static_cast<char32_t>(0xA0 + i);
    for (const NamedCharacter& named : kOtherNames)
        if (name == named.name) return named.character;
    return 0;
}

// Reads one page once: at_ and out_ are not reset between calls. It holds only a view of the page,
// which must outlive it.
class Reader {
public:
    explicit Reader(std::string_view html) : html_(html) {}

    std::string read() {
        // Each branch moves at_ forward by at least one character, which is what ends the loop on
        // malformed input.
        while (at_ < html_.size()) {
            const char c = html_[at_];
            if (c == '<') {
                tag();
            } else if (c == '&') {
                reference();
            } else if (isSpace(c) && pre_ == 0) {
                space_ = true;
                ++at_;
            } else {
                text(c);
                ++at_;
            }
        }
        while (!out_.empty() && out_.back() == '\n') out_.pop_back();
        // The line feeds left by closing blocks are cut first, so a page with text ends in exactly
        // one; a page without text gives the empty string.
        if (!out_.empty()) out_ += '\n';
        return out_;
    }

private:
    struct List {
        bool numbered;
        int32_t items;
    };

    void text(char c) {
        // Inside pre, CR LF becomes a lone line feed. Elsewhere a carriage return is white space
        // and does not get here.
        if (pre_ > 0 && c == '\r') return;
        settleSpace();
        out_ += c;
    }

    // The blank that white space before a text leaves: none at a line's start, none after a
    // blank or tab already there.
    void settleSpace() {
        if (space_ && pre_ == 0 && !out_.empty() && out_.back() != '\n' && out_.back() != ' ' && out_.back() != '\t')
            out_ += ' ';
        space_ = false;
    }

    // At least count line feeds end the text; none at its start.
    void breakLines(int32_t count) {
        space_ = false;
        if (out_.empty()) return;
        int32_t ending = 0;
        // Line feeds already there count towards the wanted number: after a paragraph's text its
        // end tag adds two, and the start tag of the next paragraph finds both and adds none.
        for (size_t i = out_.size(); i > 0 && out_[i - 1] == '\n'; --i) ++ending;
        for (; ending < count; ++ending) out_ += '\n';
    }

    void reference() {
        const size_t end = html_.find(';', at_ + 1);
        // The name must have 1 to 32 characters, so an ampersand in running text does not pair up
        // with a semicolon far behind it.
        if (end != std::string_view::npos && end - at_ - 1 <= kLongestReference && end > at_ + 1) {
            const std::string name(html_.substr(at_ + 1, end - at_ - 1));
            const char32_t character = referencedCharacter(name);
            if (character != 0) {
                // The character bypasses text(), so the waiting blank must be settled here. A
                // blank or line feed written as a reference is kept as it is and not folded into a
                // run.
                settleSpace();
                appendUtf8(out_, character);
                at_ = end + 1;
                return;
            }
        }
        text('&');
        // Only the ampersand is consumed; what follows is read as ordinary text, so "AT&T" comes
        // out unchanged.
        ++at_;
    }

    // Past the end of a construct that ends with the marker, or to the end of the text.
    void skipPast(std::string_view marker) {
        const size_t end = html_.find(marker, at_);
        at_ = end == std::string_view::npos ? html_.size() : end + marker.size();
    }

    // Past the '>' of a tag, its quoted attribute values read whole.
    void skipTagRest() {
        // Holds the quote character that opened the value, so that a '>' or the other kind of
        // quote inside it does not end the tag.
        char quote = '\0';
        for (; at_ < html_.size(); ++at_) {
            const char c = html_[at_];
            if (quote != '\0') {
                if (c == quote) quote = '\0';
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                ++at_;
                return;
            }
        }
    }

    // An element whose content is no text: everything up to its end tag goes.
    void skipElement(const std::string& name) {
        // The name is in lower case and at_ stands behind the start tag. The content is searched
        // only for the end tag, so markup or quotes within a script have no effect.
        const std::string end = "</" + name;
        for (size_t from = at_; from < html_.size();) {
            const size_t found = html_.find("</", from);
            if (found == std::string_view::npos) break;
            // The length test comes first, as the comparison below reads that many characters
            // without a check of its own.
            bool matches = found + end.size() <= html_.size();
            for (size_t i = 0; matches && i < end.size(); ++i) matches = lower(html_[found + i]) == end[i];
            // The end tag's name must stop here, or the end of "header" would be taken for the end
            // of "head".
            if (matches && (found + end.size() == html_.size() || !isNameCharacter(html_[found + end.size()]))) {
                at_ = found + end.size();
                skipTagRest();
                return;
            }
            from = found + 2;
        }
        // Without an end tag the rest of the page is dropped.
        at_ = html_.size();
    }

    void tag() {
        if (html_.compare(at_, 4, "<!--") == 0) {
            at_ += 4;
            skipPast("-->");
            return;
        }
        size_t p = at_ + 1;
        // p looks ahead while at_ stays on the '<', so that text which proves to be no tag can be
        // read again from there.
        const bool closing = p < html_.size() && html_[p] == '/';
        if (closing) ++p;
        if (p < html_.size() && (html_[p] == '!' || html_[p] == '?')) {
            at_ = p;
            skipTagRest();
            return;
        }
        std::string name;
        // The name stops at the first character that is no letter or digit, so "BR/" gives "br".
        for (; p < html_.size() && isNameCharacter(html_[p]); ++p) name += lower(html_[p]);
        if (name.empty()) {
            // Not a tag: a less-than sign of the text.
            text('<');
            ++at_;
            return;
        }
        at_ = p;
        skipTagRest();
        // A stray end tag of a hidden element hides nothing; it goes on to element(), which has no
        // effect for these names.
        if (!closing && among(name, kHiddenElements)) {
            skipElement(name);
            return;
        }
        element(name, closing);
    }

    void element(const std::string& name, bool closing) {
        // Unlike a block, each br adds its line feed whatever is there already, so two in a row
        // leave an empty line.
        if (name == "br") {
            space_ = false;
            out_ += '\n';
            return;
        }
        // Counts the depth, so white space stays literal until the outermost pre closes; a surplus
        // end tag leaves the count at 0.
        if (name == "pre") pre_ += closing ? (pre_ > 0 ? -1 : 0) : 1;
        if (name == "ul" || name == "ol") {
            if (!closing) {
                // An end tag of either kind closes the innermost list, and a surplus one is
                // ignored.
                lists_.push_back(List{name == "ol", 0});
            } else if (!lists_.empty()) {
                lists_.pop_back();
            }
        }
        if (name == "tr") cellsInRow_ = 0;
        if ((name == "td" || name == "th") && !closing) {
            // The tab goes before the second and later cells, not after each, so no row ends in a
            // tab.
            if (cellsInRow_++ > 0) {
                space_ = false;
                out_ += '\t';
            }
            return;
        }
        if (among(name, kParagraphElements)) {
            breakLines(2);
        } else if (among(name, kLineElements)) {
            breakLines(1);
        } else {
            return;
        }
        // The marker must come after the line break above, so that it starts the item's own line.
        if (name == "li" && !closing) item();
    }

    void item() {
        // An item outside any list is laid out as at the first level. Each further level indents
        // by two blanks: the second item of a numbered list within a list starts with "  2. ".
        const size_t depth = lists_.empty() ? 1 : lists_.size();
        out_.append(2 * (depth - 1), ' ');
        if (!lists_.empty() && lists_.back().numbered) {
            out_ += std::to_string(++lists_.back().items) + ". ";
        } else {
            out_ += "- ";
        }
    }

    std::string_view html_;
    size_t at_ = 0;
    std::string out_;
    // White space waits for the next text: none at a line's start or end.
    bool space_ = false;
    // The number of open pre elements; above 0, white space is copied as it stands.
    int32_t pre_ = 0;
    int32_t cellsInRow_ = 0;
    // The open lists, the innermost last; each keeps its own count, so an outer list goes on
    // numbering after an inner one closes.
    std::vector<List> lists_;
};

}  // namespace

std::string htmlToText(const char* html) {
    if (html == nullptr) return std::string();
    return Reader(std::string_view(html, std::strlen(html))).read();
}
