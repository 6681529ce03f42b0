// Parsing an install description, as every start of the installer does: the document reader
// beside pugixml on the same generated 2 MB description (root OstraGroupInstallation, product
// data, dialogs with controls and fields, variables, many file entries with attributes, texts
// with entities and comments). Prints both times and their ratio.
//
//   xml_parse_bench [kilobytes] [rounds]
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"
#include "support/xml/PXML.h"

namespace {

// Builds the text from a fixed seed: 400 variables, 60 dialogs, then file sets until it holds
// about bytes. The variables and dialogs alone come to well over 100 KB, so a smaller request
// still gets them whole, followed by an empty FileSets element.
std::string makeDescription(size_t bytes) {
    std::mt19937 random(20240611);
    // The draw is taken modulo the list's length, so the list must not be empty. Returning
    // std::string lets the neighbouring literals be joined with +.
    auto pick = [&](std::initializer_list<const char*> words) {
        return std::string(*(words.begin() + random() % words.size()));
    };
    auto number = [&](unsigned limit) { return std::to_string(random() % limit); };
    std::string x;
    x.reserve(bytes + 4096);
    x += "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    x += "<!-- Generated install description -->\r\n";
    x += "<OstraGroupInstallation Version=\"3\">\r\n";
    x += " <Desc>\r\n  <ProductDesc Name=\"Ostra Studio\" Version=\"12.4.1\" Publisher=\"Ostra Group &amp; Partners\">\r\n";
    x += "   <FullName>Ostra Studio 12 &quot;Professional&quot;</FullName>\r\n";
    x += "   <LegacyApplication>Ostra Studio 11</LegacyApplication>\r\n";
    x += "   <LegacyApplication>Ostra Studio 10</LegacyApplication>\r\n  </ProductDesc>\r\n </Desc>\r\n";
    x += " <Variables>\r\n";
    for (int i = 0; i < 400; ++i) {
        x += "  <Variable Name=\"Var" + std::to_string(i) + "\" Flags=\"" + number(8) + "\" Default=\"[InstallDir]\\" +
             pick({"bin", "lib", "data", "plugins"}) + "\">$ProgramFiles\\Ostra &lt;" + number(100) +
             "&gt;</Variable>\r\n";
    }
    x += " </Variables>\r\n <Dialogs>\r\n";
    for (int d = 0; d < 60; ++d) {
        // number(400) matches the 400 variables written above, Var0 to Var399, so conditions and
        // fields name variables that exist; change both counts together.
        x += "  <Dialog Name=\"Dialog" + std::to_string(d) + "\" Condition=\"[Var" + number(400) +
             "]=&quot;1&quot;\" Special=\"" + pick({"", "CopyProgress", "PostInstall", "RunningApps"}) + "\">\r\n";
        x += "   <Title>Step " + std::to_string(d) + " of the installation</Title>\r\n";
        x += "   <!-- controls of dialog " + std::to_string(d) + " -->\r\n";
        for (int c = 0; c < 8; ++c) {
            x += "   <Control Type=\"" + pick({"Label", "Image", "Link", "Rtf"}) + "\" X=\"" + number(600) + "\" Y=\"" +
                 number(400) + "\" Width=\"" + number(300) + "\" Height=\"" + number(60) +
                 "\" Colour=\"ff8800\" Font=\"Segoe UI\" FontSize=\"9\">Please read the text &apos;carefully&apos; "
                 "before you go on &amp; press Next.</Control>\r\n";
        }
        for (int f = 0; f < 4; ++f) {
            x += "   <Field Type=\"" + pick({"Directory", "Checkbox", "Text", "Combo"}) + "\" Var=\"Var" + number(400) +
                 "\" Label=\"Install to\" Validate=\"notEmpty\"/>\r\n";
        }
        x += "  </Dialog>\r\n";
    }
    x += " </Dialogs>\r\n <FileSets>\r\n";
    int set = 0;
    // The margin of 200 is added to the size, not taken from bytes, where an unsigned difference
    // could wrap.
    while (x.size() + 200 < bytes) {
        x += "  <FileSet Name=\"Set" + std::to_string(set) + "\" Condition=\"[Component" + number(20) + "]\">\r\n";
        for (int f = 0; f < 40 && x.size() + 200 < bytes; ++f) {
            x += "   <File Name=\"" + pick({"bin", "lib", "share\\doc", "plugins\\io"}) + "\\file" +
                 std::to_string(set) + "_" + std::to_string(f) + "." + pick({"dll", "exe", "dat", "txt"}) +
                 "\" Target=\"[InstallDir]\\" + pick({"bin", "lib", "doc"}) + "\" Size=\"" + number(10000000) +
                 "\" Md5=\"" + std::to_string(random()) + std::to_string(random()) + "\" Attributes=\"" + number(64) +
                 "\" Overwrite=\"" + pick({"always", "never", "newer"}) + "\"/>\r\n";
            // f of 0, 10, 20 and 30 get a shortcut, so a full set holds 40 files and 4 shortcuts,
            // which bring text and an entity among the empty elements.
            if (f % 10 == 0) x += "   <Shortcut Target=\"[InstallDir]\\bin\\app.exe\">Ostra &amp; Co</Shortcut>\r\n";
        }
        x += "  </FileSet>\r\n";
        ++set;
    }
    x += " </FileSets>\r\n</OstraGroupInstallation>\r\n";
    return x;
}

using bench::Clock;
using bench::median;
using bench::secondsSince;

// Parse and destroy, as a start of the installer does once.
double parseWithPxml(const std::string& text, int32_t* tags) {
    // The clock is read again only after the inner block has closed, so the time includes
    // destroying the document, the stream and the error chain.
    Clock::time_point start = Clock::now();
    {
        PXML document;
        PBufStream stream;
        // Attach takes a mutable pointer, hence the cast; later rounds and pugixml read the same
        // text, so its bytes must stay as they are.
        stream.Attach(const_cast<char*>(text.data()), int32_t(text.size()));
        ScopedErrorChain error;
        document.ParseStreamStrict(error.out(), &stream, PXML::kStrict);
        if (error) bench::fail("PXML refused the description: %s", errorChainToText(error.get()).c_str());
        if (tags != nullptr) *tags = document.GetTagCount();
    }
    return secondsSince(start);
}

// Counts the elements below node, not node itself, so passing the document includes the root. Text
// nodes add nothing. For Desc above, ProductDesc counts 1 and its FullName and two
// LegacyApplication children 3, which gives 4.
int32_t countElements(const pugi::xml_node& node) {
    int32_t n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) n += 1 + countElements(child);
    }
    return n;
}

double parseWithPugixml(const std::string& text, int32_t* elements) {
    Clock::time_point start = Clock::now();
    {
        pugi::xml_document document;
        // load_buffer parses a private copy, which leaves text intact for the next round; the
        // copying is part of the time. By default it drops comments and the XML declaration.
        pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
        if (!result) bench::fail("pugixml refused the description: %s", result.description());
        // This walks the whole tree inside the timed block, so the timed rounds pass null to skip
        // it.
        if (elements != nullptr) *elements = countElements(document);
    }
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    size_t kilobytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2048;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 31;
    // strtoul and atoi give 0 for text that is no number, so such an argument ends here too.
    // median needs at least one round.
    if (kilobytes == 0 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [kilobytes] [rounds]\n", argv[0]);
        return 2;
    }
    std::string text = makeDescription(kilobytes * 1024);

    // Both read the same elements before anything is timed.
    int32_t tags = 0;
    int32_t elements = 0;
    parseWithPxml(text, &tags);
    parseWithPugixml(text, &elements);
    if (tags != elements) {
        std::fprintf(stderr, "PXML read %d tags, pugixml %d elements\n", tags, elements);
        return 1;
    }

    std::vector<double> pxml;
    std::vector<double> pugi;
    // The readers take turns, so a slow spell of the machine falls on both lists rather than on
    // one.
    for (int i = 0; i < rounds; ++i) {
        pxml.push_back(parseWithPxml(text, nullptr));
        pugi.push_back(parseWithPugixml(text, nullptr));
    }
    // Decimal megabytes, while the argument counts units of 1024 bytes: the default 2048 prints as
    // about 2.10 MB.
    double mb = double(text.size()) / 1e6;
    double a = median(pxml);
    double b = median(pugi);
    std::printf("description: %.2f MB, %d elements; median of %d rounds, parse and destroy\n", mb, tags, rounds);
    std::printf("PXML (flags 127):   %8.3f ms  %7.1f MB/s\n", a * 1e3, mb / a);
    std::printf("pugixml load_buffer: %8.3f ms  %7.1f MB/s\n", b * 1e3, mb / b);
    // Time over time, so above 1 PXML is the slower: 12 ms against 8 ms prints 1.50.
    std::printf("ratio PXML / pugixml: %.2f\n", a / b);
    return 0;
}
