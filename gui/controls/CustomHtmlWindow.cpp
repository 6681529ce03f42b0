/*
 * Paints an HTML window through a bitmap the size of the client area: the paint handler clears it,
 * draws the rows that need updating and copies that band to the screen. Nothing is drawn until
 * SetPage or LoadPage has marked the window as having content. A size change drops the bitmap, and
 * the next paint makes one that fits.
 */
#include "gui/controls/CustomHtmlWindow.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/html/htmlcell.h>

wxCustomHtmlWindow::wxCustomHtmlWindow(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                                       const wxString& name)
    : wxHtmlWindow(parent, id, pos, size, style, name) {
    // Asked from the window, because the toolkit assigns an id of its own when wxID_ANY is passed.
    const int own = GetId();
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {}, own);
    Bind(wxEVT_PAINT, &wxCustomHtmlWindow::onPaint, this, own);
    Bind(wxEVT_SIZE, &wxCustomHtmlWindow::onSize, this, own);
}

bool wxCustomHtmlWindow::SetPage(const wxString& source) {
    hasContent_ = true;
    return wxHtmlWindow::SetPage(source);
}

bool wxCustomHtmlWindow::LoadPage(const wxString& location) {
    hasContent_ = true;
    return wxHtmlWindow::LoadPage(location);
}

void wxCustomHtmlWindow::onPaint(wxPaintEvent&) {
    // The toolkit requires a paint DC in a paint handler, so it is made before the early returns.
    wxPaintDC target(this);
    if (!hasContent_ || m_Cell == nullptr) return;

    int unitsX = 0;
    int unitsY = 0;
    GetViewStart(&unitsX, &unitsY);
    const wxRect band = GetUpdateRegion().GetBox();
    const int top = band.y;
    const int height = band.height;
    int width = 0;
    int clientHeight = 0;
    GetClientSize(&width, &clientHeight);
    // A window without a client area has nothing to show, and no bitmap of no size can be made.
    if (width <= 0 || clientHeight <= 0) return;
    if (!backBuffer) backBuffer = std::make_unique<wxBitmap>(width, clientHeight);

    wxMemoryDC composed(*backBuffer);
    composed.SetBackground(wxBrush(GetBackgroundColour()));
    composed.Clear();
    PrepareDC(composed);
    composed.SetMapMode(wxMM_TEXT);
    composed.SetBackgroundMode(wxTRANSPARENT);

    wxHtmlRenderingInfo rendering;
    wxDefaultHtmlRenderingStyle style(this);
    rendering.SetSelection(m_selection);
    rendering.SetStyle(&style);
    // Scrolled down 3 units with the band at y = 10, the first row is 3 × 16 + 10 = 58 of the
    // page.
    const int firstRow = unitsY * kScrollUnit + top;
    m_Cell->Draw(composed, 0, 0, firstRow, firstRow + height - 1, rendering);

    // PrepareDC shifted the origin by the scroll position; the copy below counts in window
    // coordinates.
    composed.SetDeviceOrigin(0, 0);
    target.Blit(0, top, width, height, &composed, 0, top);
}

void wxCustomHtmlWindow::onSize(wxSizeEvent& event) {
    backBuffer.reset();
    event.Skip();
}
