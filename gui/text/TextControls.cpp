// The controls of a page that carry text: the label written in the description ("Text"), and
// the payload files shown as a page of HTML ("HtmlEditText"), as plain text ("PlainEditText")
// and as rich text ("RichEditText"), each either from the description's markup or as it is
// (HTML, plain text, RTF).
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>

#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/CustomHtmlWindow.h"
#include "gui/controls/StaticText.h"
#include "gui/text/RTFCallback.h"
#include "gui/text/RichTextCtrlSink.h"
#include "gui/text/TextStyle.h"
#include "gui/text/ThemedHtml.h"
#include "model/Installer.h"
#include "model/theme/ColourTheme.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/containers/GrowableArray.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/CharSet.h"
#include "support/strings/String.h"
#include "support/strings/StringBuilder.h"
#include "support/strings/TextEditing.h"
#include "support/strings/TextSplitting.h"
#include "textui/markup/InstallerHTMLTranslator.h"
#include "textui/markup/InstallerPlainTextTranslator.h"
#include "textui/markup/MarkupParser.h"
#include "textui/markup/TranslatorOptions.h"
#include "textui/markup/WxRichEditTranslator.h"
#include "textui/rtf/RtfToText.h"

namespace {

// Read-only, multi-line, a vertical scroll bar and a static border.
constexpr long kTextBoxStyle = wxTE_READONLY | wxTE_MULTILINE | wxVSCROLL | wxBORDER_STATIC;
static_assert(static_cast<uint32_t>(kTextBoxStyle) == 0x81000030u, "the text boxes' style bits");
constexpr long kTextPanelStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;
static_assert(kTextPanelStyle == 0x280000, "the text label panel's style bits");

// The text a label shows: its variables expanded, and only printable bytes and line feeds kept
// (an expanded value may bring control characters, carriage returns and tabs).
std::string labelText(Installer* installer, const char* text) {
    String expanded;
    if (installer != nullptr) static_cast<void>(installer->ExpandToString(text, &expanded, 0));
    CharSet shown = getPrintableCharSet();
    shown.addAll("\n");
    StringBuilder kept(StringBuilder::kDefaultBlockSize, 0.0f);
    kept.appendFiltered(installer != nullptr ? expanded.text() : text, shown, '\0');
    return kept.c_str() != nullptr ? kept.c_str() : "";
}

// The payload file that the control shows, NUL-terminated; null when the control has no window
// on this page: its condition does not hold, or the file cannot be had.
HeapBlock<uint8_t> shownFile(Installer* installer, const DialogControlDesc& record) {
    if (installer == nullptr || installer->EvaluateCondition(record.condition) == 0) return nullptr;
    PayloadData data;
    ScopedErrorChain error;
    installer->GetAliasData(error.out(), record.text() != nullptr ? record.text() : "", &data);
    HeapBlock<uint8_t> bytes(data.buffer);
    if (error) return nullptr;
    return bytes;
}

const char* textOf(const HeapBlock<uint8_t>& file) { return reinterpret_cast<const char*>(file.get()); }

// Parses the markup; false when the parser reports any problem, and nothing is to be shown.
bool parseMarkup(MarkupParser& parser, const char* text) {
    MarkupResult result;
    return parser.parse(result, text).status == 0;
}

MarkupOptions markupOptions() {
    MarkupOptions options;
    options.flags = MarkupOptions::kListsKeepParagraph | MarkupOptions::kLetteredItems;
    options.blanksPerLevel = 4;
    options.joinCharacter = ' ';
    return options;
}

// The colour of a themed text: the control's own when it has one, else the theme's text colour.
uint32_t themedTextColour(Installer& installer, const DialogControlDesc& record) {
    const uint32_t own = record.style.colours[DialogControlDesc::kForegroundColour];
    return own != kUnsetColour ? own : installer.GetThemeColour(ColourTheme::kActiveText);
}

}  // namespace

wxWindow* MainFrame::createTextLabel(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                                     const wxSize& size) {
    if (isEmptyText(record.text())) return nullptr;
    const wxString label = wxString::FromUTF8(labelText(installer, record.text()));
    auto* panel = new wxPanel(contentPanel, id, position, size, kTextPanelStyle, "panel");
    panel->Hide();

    long alignment = 0;
    bool bold = false;
    bool italic = false;
    GrowableArray<String> words;
    splitString(record.details, ';', words, 0);
    for (const String& word : words) {
        if (equalsIgnoringCase(word.text(), "center")) alignment |= wxALIGN_CENTRE_HORIZONTAL;
        if (equalsIgnoringCase(word.text(), "right")) alignment |= wxALIGN_RIGHT;
        if (equalsIgnoringCase(word.text(), "bold")) bold = true;
        if (equalsIgnoringCase(word.text(), "italics")) italic = true;
    }
    wxStaticText* text = createStaticText(false, panel, wxID_ANY, label, wxDefaultPosition, size, alignment, 0);
    bindDragHandlers(text);

    // The words' type is the text's own font made so; only without them do the record's size
    // and weight count.
    wxFont font = text->GetFont();
    if (bold) font.MakeBold();
    if (italic) font.MakeItalic();
    if (!bold && !italic) font = makeFont(record.style.fontSize, record.style.fontWeight, panel);
    text->SetFont(font);
    const uint32_t foreground = record.style.colours[DialogControlDesc::kForegroundColour];
    if (installer != nullptr && installer->HasColourTheme() && foreground != kUnsetColour)
        text->SetForegroundColour(opaqueColour(foreground));
    return panel;
}

wxWindow* MainFrame::createHtmlText(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                                    const wxSize& size) {
    HeapBlock<uint8_t> file = shownFile(installer, record);
    if (file == nullptr) return nullptr;
    auto* window =
        new wxCustomHtmlWindow(contentPanel, id, position, size, wxCustomHtmlWindow::kTextStyle, "htmlWindow");
    window->SetDoubleBuffered(true);
    const TextStyle style = parseTextStyle(record.details);
    const bool themed = installer->HasColourTheme();

    wxString page;
    if (style.markdown) {
        MarkupParser parser(markupOptions());
        if (parseMarkup(parser, textOf(file))) {
            InstallerHTMLOptions options;
            options.flags = TranslatorOptions::kHead | TranslatorOptions::kTail;
            options.indentWidth = 1;
            options.baseLevel = 2;
            options.headingAlignment = style.headingAlignment;
            options.paragraphAlignment = style.paragraphAlignment;
            options.fill = '\t';
            options.newline = '\n';
            if (themed) {
                options.colourSwitch = InstallerHTMLOptions::kColourOn;
                options.colour = themedTextColour(*installer, record);
            }
            InstallerHTMLTranslator translator(options);
            parser.translate(translator);
            page = wxString::FromUTF8(translator.c_str());
        }
    } else if (themed) {
        String themed;
        page = wxString::FromUTF8(
            themedHtml(themed, textOf(file), installer->GetThemeColour(ColourTheme::kActiveText)).text());
    } else {
        page = wxString::FromUTF8(textOf(file));
    }
    if (style.fontSize > 0) window->SetStandardFonts(style.fontSize, wxEmptyString, wxEmptyString);
    window->SetPage(page);
    return window;
}

wxWindow* MainFrame::createPlainText(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                                     const wxSize& size) {
    HeapBlock<uint8_t> file = shownFile(installer, record);
    if (file == nullptr) return nullptr;
    auto* box =
        new wxTextCtrl(contentPanel, id, wxEmptyString, position, size, kTextBoxStyle, wxDefaultValidator, "text");
    box->Hide();
    const TextStyle style = parseTextStyle(record.details);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // A size of 0 (none given) keeps the system's: the toolkit would make a font of no size.
    if (style.fontSize > 0) font.SetPointSize(style.fontSize);
    box->SetFont(font);

    if (style.markdown) {
        MarkupParser parser(markupOptions());
        if (parseMarkup(parser, textOf(file))) {
            InstallerPlainTextTranslator translator(
                TextLayoutOptions{TextLayoutOptions::kIndentItems, '\t', '-', 1, 0});
            parser.translate(translator);
            box->AppendText(wxString::FromUTF8(translator.c_str()));
        }
    } else {
        char* text = reinterpret_cast<char*>(file.get());
        static_cast<void>(removeCharacter(text, '\r', -1));
        box->AppendText(wxString::FromUTF8(text));
    }
    if (installer->HasColourTheme())
        box->SetForegroundColour(opaqueColour(installer->GetThemeColour(ColourTheme::kActiveText)));
    // Appending left the caret, and the view, at the end: a licence is read from its top.
    box->SetInsertionPoint(0);
    box->ShowPosition(0);
    return box;
}

wxWindow* MainFrame::createRichText(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                                    const wxSize& size) {
    HeapBlock<uint8_t> file = shownFile(installer, record);
    if (file == nullptr) return nullptr;
    auto* box = new wxRichTextCtrl(contentPanel, id, wxEmptyString, position, size, kTextBoxStyle, wxDefaultValidator,
                                   "text");
    box->Hide();
    // A read-only box keeps no history of what was written into it.
    box->BeginSuppressUndo();
    const TextStyle style = parseTextStyle(record.details);
    if (style.fontSize > 0) box->BeginFontSize(style.fontSize);
    const bool themed = installer->HasColourTheme();

    if (style.markdown) {
        MarkupParser parser(markupOptions());
        if (parseMarkup(parser, textOf(file))) {
            RichTextCtrlSink sink(*box);
            TextLayoutOptions options{TextLayoutOptions::kIndentItems, ' ', '-', 120, 0};
            if (themed) {
                options.flags |= TextLayoutOptions::kColour;
                options.widthOrColour = static_cast<int32_t>(themedTextColour(*installer, record));
            }
            WxRichEditTranslator translator(sink, options);
            parser.translate(translator);
        }
    } else {
        wxRTFCallback callback(*box, box->GetFont().GetPointSize());
        if (themed) callback.setTextColour(opaqueColour(installer->GetThemeColour(ColourTheme::kActiveText)));
        RtfToText converter;
        converter.setCallback(&callback);
        static_cast<void>(converter.convert(textOf(file), RtfToText::kModePlain, 0));
    }
    if (style.fontSize > 0) box->EndFontSize();
    box->EndSuppressUndo();
    // Writing left the caret, and the view, at the end: a licence is read from its top.
    box->SetInsertionPoint(0);
    box->ShowPosition(0);
    box->Show();
    return box;
}
