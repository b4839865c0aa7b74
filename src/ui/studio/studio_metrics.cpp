/*
 * Turns the available height and scale into the Studio column, preview and tab-card heights. It
 * also converts splitter drags back into a split ratio and sizes the jog pad's buttons. The
 * minimums (260 for the preview, 300 for the card below it) are applied in unscaled units and then
 * multiplied by the scale.
 */
#include "ui/studio/studio_metrics.h"

#include <algorithm>

StudioMetrics studioMetrics(float availHeight, float bottomInset, float scale, float ratio, bool compact) {
    StudioMetrics m;
    m.gap = 12.0f * scale;
    m.bodyHeight = std::max(availHeight - bottomInset, 0.0f) - 58.0f * scale;
    // Example at scale 1 with availHeight 1000: bodyHeight is 942, and this gives 942 − 389 − 24 =
    // 529, which is clamped to 500.
    m.bottom = m.bodyHeight - 389.0f * scale - 2.0f * m.gap;
    m.bottom = std::max(m.bottom, 360.0f * scale);
    m.bottom = std::min(m.bottom, 500.0f * scale);
    // The column is never shorter than 389 + bottom + gap, even when that overflows the body. With
    // the numbers above it is max(418, 389) + 500 + 12 = 930, which is bodyHeight − gap.
    m.columnHeight = std::max(m.bodyHeight - m.bottom - 2.0f * m.gap, 389.0f * scale) + m.bottom + m.gap;
    m.centreHeight = m.columnHeight - m.gap;
    const float centre = m.centreHeight / scale;
    // Continuing the example: centre is 918, and the preview is min(max(260, 618), max(260,
    // 514.08)) = 514.08.
    m.previewHeight = scale * std::min(std::max(260.0f, centre - 300.0f), std::max(260.0f, ratio * centre));
    if (compact) {
        // Compact mode drops every minimum. The column fills the body, and the preview takes its
        // ratio capped so that the card keeps S(120) plus a gap.
        m.columnHeight = std::max(m.bodyHeight - m.gap, 0.0f);
        m.centreHeight = std::max(m.columnHeight - m.gap, 0.0f);
        const float previewRoom = std::max(m.centreHeight - m.gap - 120.0f * scale, 0.0f);
        m.previewHeight = std::clamp(ratio * m.centreHeight, 0.0f, previewRoom);
        m.bottom = m.centreHeight - m.previewHeight;
    }
    return m;
}

float draggedSplitRatio(const StudioMetrics& metrics, float deltaY, float scale) {
    const float upper = std::max(260.0f, metrics.centreHeight / scale - 300.0f);
    const float newHeight = std::clamp((metrics.previewHeight + deltaY) / scale, 260.0f, upper);
    // The result is in unscaled units. Example: centreHeight 918, preview 514.08, deltaY +200
    // gives 714.08, which is clamped to 618, so the ratio is about 0.673.
    return newHeight * scale / metrics.centreHeight;
}

JogPadMetrics jogPadMetrics(float availWidth, float availHeight, float cellPaddingX, float scale) {
    JogPadMetrics m;
    m.gap = 8.0f * scale;
    const float minButton = 32.0f * scale;
    // The row always fits three minimum buttons and two gaps (112 at scale 1).
    m.rowHeight = std::max(availHeight - 60.0f * scale - 8.0f * scale, 2.0f * m.gap + 3.0f * minButton);
    const float padWidth = std::max(0.0f, 0.76f * availWidth - 2.0f * cellPaddingX);
    const float zWidth = std::max(0.0f, 0.24f * availWidth - 2.0f * cellPaddingX);
    // Example: width 250, height 300, padding 4, scale 1. padWidth is 182, zWidth is 52, and fit
    // is min(55.3, 72, 52, 100) = 52.
    const float fit = std::min({(padWidth - 2.0f * m.gap) / 3.0f, (m.rowHeight - 2.0f * m.gap) / 3.0f, zWidth, 100.0f * scale});
    m.buttonSize = std::max(fit, minButton);
    return m;
}
