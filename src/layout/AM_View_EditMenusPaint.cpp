// Painting of the value field: background, border, and the value as text, or for colour
// components a bar or a strip of the component's range with a marker at its place.
#include "layout/AM_View_EditMenus.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdio>

void AM_View_EditMenus::paint(AM_Context& context) {
    context.setFontSize(fontSize);
    if (AM_Colour* background = colourCount > 0 ? colours[0] : nullptr) {
        context.setColour(background);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = colourCount > 1 ? colours[1] : nullptr) {
        context.setColour(border);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    AM_Colour* textColour = colourCount > 2 ? colours[2] : nullptr;
    const uint32_t paintColour = textColour ? textColour->getRGBA32() : 0x000000ffu;
    if (textColour)
        context.setColour(textColour);
    else
        context.setColourHex(paintColour);
    const AM_Rect textRect{bounds.x, bounds.y + verticalTextOffset, bounds.width, bounds.height};
    const bool vCentre = verticalAlignment == 1;

    if (hasValueNames()) {
        if (const char* shown = valueNameFor(value)) {
            context.drawText(shown, textRect, textAlignment, vCentre);
            return;
        }
    }
    char text[kTextSize];
    switch (mode) {
    case k_EditmenuMode_Integer:
        std::snprintf(text, sizeof text, "%d", value);
        context.drawText(text, textRect, textAlignment, vCentre);
        return;
    case k_EditmenuMode_ColourSlot:
    case k_EditmenuMode_GraphicSlot:
    case k_EditmenuMode_ParameterPort:
    case k_EditmenuMode_Text:
        context.drawText(shownText, textRect, textAlignment, vCentre);
        return;
    case k_EditmenuMode_Layer: {
        if (!owner) return;
        const char* layerName = owner->getLayerName(index);
        if (!layerName) {
            AM_printMessage("eeek, layername is NULL");
            return;
        }
        std::snprintf(text, sizeof text, owner->getCurrentLayer() == index ? "* %s" : "%s", layerName);
        context.drawText(text, textRect, 0, vCentre);
        return;
    }
    case k_EditmenuMode_Property:
        if (!property.value) return;
        if (property.kind == AM_ViewProperty::kOnOff) {
            context.drawText(*static_cast<const bool*>(property.value) ? "YES" : "NO", textRect,
                             textAlignment, vCentre);
        } else if (property.kind == AM_ViewProperty::kFloat) {
            std::snprintf(text, sizeof text, property.step < 0.01f ? "%.4f" : "%.2f",
                          static_cast<double>(*static_cast<const float*>(property.value)));
            context.drawText(text, textRect, 0, vCentre);
        }
        return;
    case k_EditmenuMode_ColourComponent:
        paintComponent(context, paintColour);
        return;
    default:
        return;
    }
}

void AM_View_EditMenus::paintComponent(AM_Context& context, uint32_t paintColour) {
    if (!colour) return;
    const AM_Rect inner{bounds.x + 1.0f, bounds.y + 1.0f, bounds.width - 2.0f, bounds.height - 2.0f};
    if (inner.width <= 0.0f || inner.height <= 0.0f) return;
    if (component == kComponentAlpha || component == kComponentLocation) {
        context.setColourHex(paintColour);
        context.fillRect({inner.x, inner.y, readComponent() * inner.width, inner.height});
        return;
    }
    const float range = component == kComponentHue ? 360.0f : 1.0f;
    AM_Colour working;
    working.setRGBAf(colour->getRed(), colour->getGreen(), colour->getBlue(), 1.0f);
    if (hsv) working.rgbToHsv();
    const int columns = static_cast<int>(inner.width);
    for (int i = 0; i < columns; ++i) {
        const float place =
            columns > 1 ? static_cast<float>(i) * range / static_cast<float>(columns - 1) : 0.0f;
        writeComponentOf(working, component, place);
        if (hsv) working.hsvToRgb();
        context.setColour(&working);
        context.fillRect({inner.x + static_cast<float>(i), inner.y, 1.0f, inner.height});
    }
    const float x = inner.x + inner.width * (readComponent() / range);
    context.setColourHex(0x000000ffu);
    context.fillRect({x - 2.0f, inner.y, 3.0f, inner.height});
    context.setColourHex(0xffffffffu);
    context.fillRect({x - 1.0f, inner.y, 1.0f, inner.height});
}
