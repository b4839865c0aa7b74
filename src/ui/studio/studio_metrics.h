// The Studio screen's layout arithmetic: column, preview and tab-card heights, the splitter and the jog pad.
#pragma once

struct StudioMetrics {
    float bodyHeight = 0.0f;    // below the header
    float bottom = 0.0f;        // the lower part kept for the tab card, within S(360)..S(500)
    float columnHeight = 0.0f;  // the three columns
    float centreHeight = 0.0f;  // preview + splitter + tab card
    float previewHeight = 0.0f;
    float gap = 0.0f;           // S(12)
};

// availHeight: the workspace's content height; ratio: the preview's share of the centre column.
// compact: the window is too small for the design at a legible scale, so the columns fit the body and
// the preview and the tab card give up their minimum heights, the tab card keeping S(120) for its tabs
// and the job's buttons.
StudioMetrics studioMetrics(float availHeight, float bottomInset, float scale, float ratio, bool compact = false);

// The split ratio after dragging the splitter by deltaY pixels: the preview stays at least 260 high
// and leaves at least 300 for the tab card unless that would put it below 260.
float draggedSplitRatio(const StudioMetrics& metrics, float deltaY, float scale);

struct JogPadMetrics {
    float gap = 0.0f;          // S(8) between buttons
    float rowHeight = 0.0f;    // the pad's row
    float buttonSize = 0.0f;   // side of every square button
};

// From the jog card's content region (after its title) and the table cell padding.
JogPadMetrics jogPadMetrics(float availWidth, float availHeight, float cellPaddingX, float scale);
