/*
 * Turns the list of draw operations into Dear ImGui geometry, appended to the draw list it is
 * given. Operations are painted strictly in list order, so a later one covers an earlier one and
 * the caller's order is the stacking. Shapes map to one or a few draw-list calls; texts are broken
 * into lines and centred here with the face that Fonts picks, and images get their GL texture
 * through the lookup. Nothing is kept from one call to the next.
 */
#include "app/ui/Painter.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace app::ui {

namespace {

ImU32 colour(glm::vec4 c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f),
                                                 std::clamp(c.z, 0.0f, 1.0f), std::clamp(c.w, 0.0f, 1.0f)));
}

ImVec2 v(glm::vec2 p) {
    return {p.x, p.y};
}

void text(const DrawOp& op, const Fonts& fonts, ImDrawList* dl) {
    Fonts::Face face = fonts.face(op.pixels, op.bold);
    ImFont* font = face.font;
    // Line widths and drawing take the size in pixels, but the word wrap takes a factor on the
    // font's own size: a font of 32 drawn at 24 wraps with 0.75.
    const float size = face.pixels, scale = size / font->FontSize;
    const char* begin = op.text.data();
    const char* end = begin + op.text.size();
    // Lines as the wrap breaks them, each centred.
    struct Line {
        const char* b;
        const char* e;
        float width;
    };
    std::vector<Line> lines;
    for (const char* s = begin; s < end;) {
        const char* lineEnd = op.wrap > 0 ? font->CalcWordWrapPositionA(scale, s, end, op.wrap) : end;
        const char* nl = std::find(s, end, '\n');
        if (nl < lineEnd) lineEnd = nl;
        // Without this step s would stay where it is and the loop would not end; a text that
        // begins with a newline comes here too.
        if (lineEnd == s) lineEnd = s + 1;  // a glyph wider than the box still advances
        lines.push_back({s, lineEnd, font->CalcTextSizeA(size, FLT_MAX, 0, s, lineEnd).x});
        // Blanks and newlines at a break are dropped, so "a\n\nb" gives two lines, not three.
        s = lineEnd;
        while (s < end && (*s == ' ' || *s == '\n')) ++s;
    }
    const float lineHeight = size;
    // Three lines of 20 in a box 100 high start 20 below its top; a block taller than the box
    // sticks out equally above and below.
    float y = op.rect.y + (op.rect.height - lineHeight * float(lines.size())) * 0.5f;
    for (const Line& l : lines) {
        float x = op.rect.x + (op.rect.width - l.width) * 0.5f;
        // Whole pixels keep hinted glyphs crisp.
        ImVec2 at(std::round(x), std::round(y));
        if (op.textShadow.w > 0.002f) {
            float d = std::max(1.0f, size / 24.0f);
            dl->AddText(font, size, ImVec2(at.x, at.y + d), colour(op.textShadow), l.b, l.e);
        }
        dl->AddText(font, size, at, colour(op.color), l.b, l.e);
        // y itself stays unrounded, so rounding errors do not add up from line to line.
        y += lineHeight;
    }
}

}  // namespace

void paint(const std::vector<DrawOp>& ops, const Fonts& fonts, const TextureLookup& textures,
           ImDrawList* dl) {
    for (const DrawOp& op : ops) {
        ImVec2 a(op.rect.x, op.rect.y), b(op.rect.x + op.rect.width, op.rect.y + op.rect.height);
        switch (op.kind) {
            case OpKind::Fill: {
                // Remembers where this rectangle's vertices begin, so that the gradient recolours
                // them alone. The shading keeps their alpha: the alpha of colorBottom has no
                // effect.
                int first = dl->VtxBuffer.Size;
                dl->AddRectFilled(a, b, colour(op.color), op.radius);
                if (op.colorBottom.x >= 0)
                    ImGui::ShadeVertsLinearColorGradientKeepAlpha(dl, first, dl->VtxBuffer.Size, a,
                                                                  ImVec2(a.x, b.y), colour(op.color),
                                                                  colour(op.colorBottom));
                break;
            }
            case OpKind::Stroke:
                dl->AddRect(a, b, colour(op.color), op.radius, 0, op.thickness);
                break;
            case OpKind::Shadow: {
                // The shadow's rectangle lies under its element, offset down: the band below the
                // element is filled, and rings that grow and fade give it a soft edge. Nothing is
                // drawn where the element covers it.
                glm::vec4 c = op.color;
                ImVec2 off(op.points[0].x, op.points[0].y);
                ImVec2 sa(a.x + off.x, a.y + off.y), sb(b.x + off.x, b.y + off.y);
                // The band between the element's bottom and the shadow's (the element may be
                // see-through, so nothing is painted under it).
                if (off.y > 0.5f)
                    dl->AddRectFilled(ImVec2(sa.x + op.radius * 0.5f, b.y),
                                      ImVec2(sb.x - op.radius * 0.5f, sb.y), colour(c), op.radius * 0.5f);
                const int rings = 3;
                // The rings touch and together reach as far as the blur: 24 gives a step of 8,
                // rings centred 4, 12 and 20 outside, with 0.4, 0.27 and 0.13 of the shadow's
                // alpha.
                float step = std::max(op.thickness / float(rings), 1.0f);
                for (int i = 0; i < rings; ++i) {
                    float grow = step * (float(i) + 0.5f);
                    glm::vec4 ring = c;
                    ring.w *= 0.4f * float(rings - i) / float(rings);
                    dl->AddRect(ImVec2(sa.x - grow, sa.y - grow), ImVec2(sb.x + grow, sb.y + grow),
                                colour(ring), op.radius + grow, 0, step);
                }
                break;
            }
            case OpKind::Circle: {
                ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
                if (op.thickness > 0)
                    dl->AddCircle(c, op.radius, colour(op.color), 0, op.thickness);
                else
                    dl->AddCircleFilled(c, op.radius, colour(op.color), 0);
                break;
            }
            case OpKind::Triangle:
                dl->AddTriangleFilled(v(op.points[0]), v(op.points[1]), v(op.points[2]), colour(op.color));
                break;
            case OpKind::Text:
                text(op, fonts, dl);
                break;
            case OpKind::Image:
                // Both the texture and the lookup are checked before the call, since calling an
                // empty std::function throws. An id of 0 falls back to a plain rectangle in the
                // operation's colour.
                if (unsigned id = op.texture && textures ? textures(*op.texture) : 0)
                    dl->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(id)), a, b, ImVec2(0, 0),
                                 ImVec2(1, 1), colour(op.color));
                else
                    dl->AddRectFilled(a, b, colour(op.color));
                break;
        }
    }
}

}  // namespace app::ui
