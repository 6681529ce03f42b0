// Translators made and run on two threads at once, as the graphical front end's thread and its
// initialisation worker may: they share nothing that is written.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Translations.h"
#include "textui/markup/InstallerHTMLTranslator.h"
#include "textui/markup/InstallerPlainTextTranslator.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/RichTextSink.h"
#include "textui/markup/WxRichEditTranslator.h"

namespace {

class CountingSink final : public RichTextSink {
public:
    std::string text;
    // Each begin call adds one and EndStyle takes one away whatever the style, so 0 after a
    // translation means that the calls balance. Clear leaves the count alone.
    int32_t openStyles = 0;

    void Clear() override { text.clear(); }
    void AppendText(const char* t) override { text += t; }
    void AddParagraph(const char* t) override { text += std::string("\n") + t; }
    void BeginTextColour(uint8_t, uint8_t, uint8_t, uint8_t) override { ++openStyles; }
    void BeginAlignment(Alignment) override { ++openStyles; }
    void BeginBold() override { ++openStyles; }
    void BeginItalic() override { ++openStyles; }
    void BeginLeftIndent(int32_t, int32_t) override { ++openStyles; }
    void EndStyle() override { --openStyles; }
};

// The starting values 0xff and -1 differ from the 0 the test expects of both, so outputs that were
// never filled in cannot pass.
struct Outputs {
    uint8_t status = 0xff;
    std::string html;
    std::string console;
    std::string rich;
    int32_t openStyles = -1;
};

// Everything it writes is local, so two threads running it can meet only in what the library
// itself shares. The tree is parsed once and walked three times.
Outputs translateAll() {
    Outputs outputs;
    MarkupOptions options;
    options.flags = markup_test::kFrontEndMarkupFlags;
    MarkupParser parser(options);
    MarkupResult result;
    parser.parse(result, markup_test::kGolden);
    outputs.status = result.status;

    InstallerHTMLOptions htmlOptions;
    htmlOptions.flags = TranslatorOptions::kHead | TranslatorOptions::kTail;
    htmlOptions.colourSwitch = InstallerHTMLOptions::kColourOn;
    htmlOptions.colour = 0xFF0000FF;
    InstallerHTMLTranslator html(htmlOptions);
    parser.translate(html);
    // Copied into a string, because the translator that owns the characters ends with this
    // function.
    outputs.html = html.c_str();

    InstallerPlainTextTranslator console(markup_test::consoleLayout(20));
    parser.translate(console);
    outputs.console = console.c_str();

    CountingSink sink;
    // The last field, a width in consoleLayout, carries the colour here. The cast keeps the 32
    // bits of a value too large for int32_t.
    WxRichEditTranslator rich(sink, TextLayoutOptions{TextLayoutOptions::kColour | TextLayoutOptions::kIndentItems,
                                                      ' ', '-', 120, static_cast<int32_t>(0xFF0000FF)});
    parser.translate(rich);
    outputs.rich = sink.text;
    outputs.openStyles = sink.openStyles;
    return outputs;
}

TEST(TranslatorsOnTwoThreads, ShareNothing) {
    std::atomic<int32_t> ready{0};
    Outputs outputs[2];
    auto run = [&](int32_t index) {
        // Both threads start translating together, so their first translators are made at once.
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        // Each thread writes just its own element, and the main thread reads them after both
        // joins, so the array needs no lock.
        outputs[index] = translateAll();
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();

    // Runs after the threads, not before them: otherwise anything the library sets up on first use
    // would already be there when they start.
    const Outputs alone = translateAll();
    ASSERT_EQ(alone.status, 0);
    // These checks on the content keep the comparison below from passing on outputs that are equal
    // but empty. The colour 0xFF0000FF appears as #ff0000, without its lowest byte.
    EXPECT_NE(alone.html.find("<font color=\"#ff0000\"><h1>Title</h1>"), std::string::npos);
    EXPECT_NE(alone.console.find("- two\n  1. sub\n"), std::string::npos);
    EXPECT_EQ(alone.openStyles, 0);
    for (const Outputs& o : outputs) {
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.html, alone.html);
        EXPECT_EQ(o.console, alone.console);
        EXPECT_EQ(o.rich, alone.rich);
        EXPECT_EQ(o.openStyles, 0);
    }
}

}  // namespace
