// The splash screen: a window without caption or border that shows one picture, centred on the
// screen, while the installer initialises behind it (WxGUI::showSplashScreen makes it). The front
// end owns it and deletes it when the wizard opens, when the initialisation fails, or with
// itself; it is never the application's top window.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>

class wxPaintEvent;

class SplashScreen : public wxFrame {
public:
    // No caption and no border.
    static constexpr long kStyle = wxSYSTEM_MENU | wxCLIP_CHILDREN;

    // A frame without parent or title, named "frame", of the size and style, centred, keeping the
    // picture (which shares its pixels with the bitmap given). Not shown.
    SplashScreen(const wxBitmap& bitmap, const wxSize& size, long style);

    // The picture at (0, 0), without a mask, through an off-screen buffer.
    void onPaint(wxPaintEvent& event);

    wxBitmap picture;
};

// Shows the window and gives it the keyboard focus; without a window the application's top
// window, and nothing when there is none either.
void showAndFocus(wxWindow* window);
