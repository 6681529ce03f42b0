// Emphasis: "*" and "_" make italic runs, "**" and "__" bold ones, and a backslash escapes the
// character after it.
#include <cstdint>
#include <cstring>

#include "support/strings/TextEditing.h"
#include "textui/markup/MarkupParser.h"

namespace {

// The characters a backslash escapes; the escape is dropped where no emphasis is left.
constexpr const char* kEscapable = "\\*_#+-.";

struct Run {
    int32_t kind = MarkupKind::Plain;
    String text;
};

bool isMarker(char c) { return c == '*' || c == '_'; }

// The number of markers (1 or 2) of the construct that opens at p, or 0: n equal markers
// followed by a character that is neither the end nor another of them. A single marker is
// tried first.
int32_t openingAt(const char* text, size_t p) {
    const char m = text[p];
    if (!isMarker(m)) return 0;
    if (text[p + 1] != '\0' && text[p + 1] != m) return 1;
    if (text[p + 1] == m && text[p + 2] != '\0' && text[p + 2] != m) return 2;
    return 0;
}

// Whether n markers m stand at q, not followed by one more.
bool closesAt(const char* text, size_t q, char m, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        if (text[q + i] != m) return false;
    }
    return text[q + n] != m;
}

bool addRun(GrowableArray<Run>& runs, int32_t kind, const char* text, size_t length) {
    Run run;
    run.kind = kind;
    run.text.assignN(text, static_cast<int32_t>(length));
    return runs.append(run);
}

// Splits the text into plain, italic and bold runs. True when a marker was left unclosed (the
// rest of the text from it on is then plain) or memory ran out.
bool tokenize(const char* text, GrowableArray<Run>& runs) {
    bool ok = true;
    size_t pending = 0;  // the pending plain text is text[pending, p)
    size_t p = 0;
    while (text[p] != '\0') {
        if (text[p] == '\\' && text[p + 1] != '\0') {
            p += 2;
            continue;
        }
        const int32_t n = openingAt(text, p);
        if (n == 0) {
            ++p;
            continue;
        }
        const char m = text[p];
        const int32_t kind = n == 1 ? MarkupKind::Italic : MarkupKind::Bold;
        size_t q = p + n;
        bool closed = false;
        while (text[q] != '\0' && !closed) {
            q += text[q] == '\\' && text[q + 1] != '\0' ? 2 : 1;
            closed = closesAt(text, q, m, n);
        }
        if (!closed) {
            const size_t end = p + std::strlen(text + p);
            if (p > pending) {
                ok &= addRun(runs, MarkupKind::Plain, text + pending, end - pending);
            } else if (runs.count() > 0) {
                runs[runs.count() - 1].text.append(text + p);
            } else {
                ok &= addRun(runs, kind, text + p, end - p);
            }
            return true;
        }
        if (p > pending) ok &= addRun(runs, MarkupKind::Plain, text + pending, p - pending);
        ok &= addRun(runs, kind, text + p + n, q - (p + n));
        // The character after the construct is taken as plain text without a look at it.
        p = q + n;
        pending = p;
        if (text[p] != '\0') ++p;
    }
    if (p > pending) ok &= addRun(runs, MarkupKind::Plain, text + pending, p - pending);
    return !ok;
}

}  // namespace

MarkupResult MarkupParser::parseEmphasis(MarkupNode* node, int32_t enclosingLine) {
    MarkupResult result;
    const int32_t line = node->line >= 0 ? node->line : enclosingLine;
    // A plain node that becomes the one run of its text is resolved again, as that run would
    // be as a child: nested emphasis and escapes inside it are not left behind. Its text gets
    // shorter each time.
    while (node->hasText()) {
        const char* text = node->text.c_str();
        int32_t stars = 0;
        int32_t underscores = 0;
        for (size_t i = 0; text[i] != '\0'; ++i) {
            if (text[i] == '\\' && text[i + 1] != '\0') {
                ++i;
            } else if (text[i] == '*') {
                ++stars;
            } else if (text[i] == '_') {
                ++underscores;
            }
        }
        if (stars < 2 && underscores < 2) {
            if (std::strchr(text, '\\') != nullptr) removeEscapes(node->text.writableBuffer(), '\\', kEscapable);
            break;
        }
        // Doubling: a text of many runs must not copy them again at every few appends.
        GrowableArray<Run> runs(0);
        const bool problem = tokenize(text, runs);
        const int32_t count = runs.count();
        bool unresolved = (problem && (options_.flags & MarkupOptions::kKeepGoing) == 0) || count == 0;
        if (count == 1 && !unresolved) {
            const char* run = runs[0].text.c_str();
            unresolved = run == nullptr || std::strcmp(run, text) == 0 || std::strstr(text, run) == nullptr;
        }
        if (unresolved) {
            result = MarkupResult::problem(MarkupResult::kEmphasis, line + 1, 0);
            break;
        }
        if (count == 1 && node->kind == MarkupKind::Plain) {
            node->kind = runs[0].kind;
            node->text = runs[0].text;
            continue;
        }
        node->text.release();
        for (const Run& run : runs) {
            MarkupNode* child = node->addChild(run.kind, node->line);
            if (child != nullptr) child->text = run.text;
        }
        if (count > 1 && node->kind == MarkupKind::Plain) node->kind = MarkupKind::Composite;
        break;
    }
    for (int32_t i = 0; i < node->childCount(); ++i) result.merge(parseEmphasis(node->child(i), line));
    return result;
}
