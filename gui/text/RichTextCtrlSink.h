// The rich-text translator's sink over a rich-text control: each call goes to the control's
// buffer, texts converted from UTF-8, colours taken opaque.
#pragma once

#include <cstdint>

#include "textui/markup/RichTextSink.h"

class wxRichTextCtrl;

class RichTextCtrlSink final : public RichTextSink {
public:
    // The control must outlive the sink.
    explicit RichTextCtrlSink(wxRichTextCtrl& control) : control_(control) {}
    ~RichTextCtrlSink() = default;

    void Clear() override;
    void AppendText(const char* text) override;
    void AddParagraph(const char* text) override;
    void BeginTextColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) override;
    void BeginAlignment(Alignment alignment) override;
    void BeginBold() override;
    void BeginItalic() override;
    void BeginLeftIndent(int32_t indent, int32_t subIndent) override;
    void EndStyle() override;

private:
    wxRichTextCtrl& control_;
};
