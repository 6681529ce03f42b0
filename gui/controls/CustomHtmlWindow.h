// The toolkit's HTML window with painting of its own that never flickers: the system never
// erases its background, and each paint composes the visible band of the formatted text on an
// off-screen bitmap, which is then copied to the screen in one piece. The bitmap is kept between
// paints and dropped whenever the window's size changes. Layout, scrolling and links stay the
// toolkit's.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/html/htmlwin.h>

class wxCustomHtmlWindow : public wxHtmlWindow {
public:
    // The scrolling step of the window, in pixels per scroll unit.
    static constexpr int kScrollUnit = 16;
    // The style the formatted texts use: scroll bars only when needed, no selection.
    static constexpr long kTextStyle = wxHW_SCROLLBAR_AUTO | wxHW_NO_SELECTION;

    wxCustomHtmlWindow(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                       const wxString& name);

    // A page given to the window is its content; until then a paint draws nothing at all.
    bool SetPage(const wxString& source) override;
    bool LoadPage(const wxString& location) override;

    // The off-screen image of the client area; none until the first paint with content and after
    // every resize.
    std::unique_ptr<wxBitmap> backBuffer;

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);

    // The toolkit gives every window an empty page when it is made: that is no content yet.
    bool hasContent_ = false;
};
