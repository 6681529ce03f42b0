/*
 * Turns a payload picture into a visible frame: the bytes are decoded, scaled and made a bitmap,
 * and the frame built around it goes to setSplashScreen, which owns it from then on, before it is
 * shown and painted.
 */
#include "gui/SplashScreen.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>

#include "gui/WxGUI.h"
#include "gui/images/DecodeImage.h"
#include "gui/images/ImageScaling.h"
#include "gui/PageProbe.h"
#include "payload/PayloadData.h"

SplashScreen::SplashScreen(const wxBitmap& bitmap, const wxSize& size, long style)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, size, style, "frame"), picture(bitmap) {
    Centre(wxBOTH);
    Bind(wxEVT_PAINT, &SplashScreen::onPaint, this);
}

void SplashScreen::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    if (picture.IsOk()) dc.DrawBitmap(picture, 0, 0, false);
}

void showAndFocus(wxWindow* window) {
    if (window == nullptr && wxTheApp != nullptr) window = wxTheApp->GetTopWindow();
    if (window == nullptr) return;
    window->Show();
    window->SetFocus();
}

void WxGUI::showSplashScreen(const PayloadData* image, int32_t width, int32_t height) {
    // Each early return comes before setSplashScreen, so unusable input leaves an earlier splash
    // screen standing.
    if (image == nullptr || image->buffer == nullptr || image->size <= 0 || width <= 0 || height <= 0) return;
    const wxImage decoded = decodeImage(image->buffer, image->size);
    if (!decoded.IsOk() || decoded.GetWidth() <= 0 || decoded.GetHeight() <= 0) return;
    const wxImage scaled = scaleImageToFit(decoded, width, height);
    if (!scaled.IsOk()) return;
    // At the screen's depth; the bitmap holds its own pixels, so the caller may free the data.
    const wxBitmap bitmap(scaled);
    // Sized by the scaled bitmap, not by width and height, so the picture drawn at the origin
    // leaves no uncovered strip.
    auto* splash = new SplashScreen(bitmap, bitmap.GetSize(), SplashScreen::kStyle);
    setSplashScreen(splash);
    showAndFocus(splash);
    splash->Refresh();
    // Refresh only marks the area; Update paints it now, without waiting for the event loop.
    splash->Update();
    pageProbe::splashShown(*this, splash);
}
