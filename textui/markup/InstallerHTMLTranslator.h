// The HTML of the graphical front end's HTML text control: the basic document, its body set in
// a font of the text colour when the options ask for one.
#pragma once

#include "textui/markup/BasicHTMLTranslator.h"
#include "textui/markup/TranslatorOptions.h"

class InstallerHTMLTranslator final : public BasicHTMLTranslator {
public:
    explicit InstallerHTMLTranslator(InstallerHTMLOptions options);
    ~InstallerHTMLTranslator() = default;

    void beginDocument() override;
    void endDocument() override;

private:
    bool colourOn() const { return colourSwitch_ == InstallerHTMLOptions::kColourOn; }

    uint8_t colourSwitch_;
    uint32_t colour_;
};
