// icongen OUTDIR: the game's icon, Nana's face on the day sky over the lawn, in the scenes' colours.
// Writes OUTDIR/hicolor/<N>x<N>/apps/nanaday.png for the standard sizes and
// OUTDIR/hicolor/scalable/apps/nanaday.svg.
//
// One list of shapes feeds both the SVG and the pictures, so every size shows the same face. Pictures
// are drawn from signed distances (coverage = 0.5 - distance in pixels, clamped), one sample per
// pixel, which anti-aliases every edge exactly. A detail a small icon cannot show (glasses, nose,
// outlines) carries the smallest size it is drawn at; strokes and dots never get thinner than about
// a pixel, so the smile and the eyes survive at 16 pixels.
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr std::array kSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

struct Vec {
    float x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
float length(Vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};
Colour hex(const char* text, float alpha = 1) {
    unsigned v = 0;
    std::sscanf(text + 1, "%06x", &v);
    return {float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255, alpha};
}
std::string svgColour(Colour c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                  int(std::lround(c.b * 255)));
    return buf;
}
Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Geometry in icon units: the canvas is 0..1 on both axes, y down (as in SVG).
struct Circle {
    Vec c;
    float r;
};
struct Ellipse {
    Vec c;
    float rx, ry, degrees;  // turned clockwise on screen
};
struct RoundRect {
    Vec min, max;
    float radius;
};
struct Ring {
    Vec c;
    float r, width;
};
struct Arc {  // a stroke with round caps from angle a0 to a1 (degrees, clockwise from +x on screen)
    Vec c;
    float r, a0, a1, width;
};
struct Segment {  // a stroke with round caps
    Vec a, b;
    float width;
};
using Geometry = std::variant<Circle, Ellipse, RoundRect, Ring, Arc, Segment>;

struct Gradient {  // vertical, from `top` at y0 to `bottom` at y1
    Colour top, bottom;
    float y0, y1;
};
using Paint = std::variant<Colour, Gradient>;

struct Shape {
    Geometry geometry;
    Paint paint;
    int minSize = 0;  // drawn from this many pixels up
};

// Thinnest stroke and smallest dot radius in pixels, so small icons keep their features.
constexpr float kMinStrokePx = 1.1f;
constexpr float kMinDotPx = 0.75f;

// Signed distance in pixels from p (icon units) to the shape's edge; negative inside.
struct Distance {
    Vec p;
    float px;  // pixels per icon unit
    float operator()(const Circle& s) const { return length(p - s.c) * px - std::max(s.r * px, kMinDotPx); }
    float operator()(const Ellipse& s) const {
        float t = -s.degrees * kPi / 180;
        Vec q = p - s.c;
        Vec l{q.x * std::cos(t) - q.y * std::sin(t), q.x * std::sin(t) + q.y * std::cos(t)};
        float rx = std::max(s.rx * px, kMinDotPx) / px, ry = std::max(s.ry * px, kMinDotPx) / px;
        float k0 = length({l.x / rx, l.y / ry});
        float k1 = length({l.x / (rx * rx), l.y / (ry * ry)});
        if (k1 == 0) return -std::min(rx, ry) * px;
        return k0 * (k0 - 1) / k1 * px;
    }
    float operator()(const RoundRect& s) const {
        Vec half{(s.max.x - s.min.x) / 2, (s.max.y - s.min.y) / 2};
        Vec c{(s.max.x + s.min.x) / 2, (s.max.y + s.min.y) / 2};
        Vec q{std::abs(p.x - c.x) - half.x + s.radius, std::abs(p.y - c.y) - half.y + s.radius};
        float outside = length({std::max(q.x, 0.f), std::max(q.y, 0.f)});
        return (outside + std::min(std::max(q.x, q.y), 0.f) - s.radius) * px;
    }
    float halfWidth(float width) const { return std::max(width * px, kMinStrokePx) / 2; }
    float operator()(const Ring& s) const {
        return std::abs(length(p - s.c) - s.r) * px - halfWidth(s.width);
    }
    float operator()(const Arc& s) const {
        Vec q = p - s.c;
        float a = std::atan2(q.y, q.x) * 180 / kPi;
        if (a < s.a0) a += 360;
        if (a <= s.a1) return std::abs(length(q) - s.r) * px - halfWidth(s.width);
        auto end = [&](float deg) {
            float t = deg * kPi / 180;
            return length(p - Vec{s.c.x + s.r * std::cos(t), s.c.y + s.r * std::sin(t)});
        };
        return std::min(end(s.a0), end(s.a1)) * px - halfWidth(s.width);
    }
    float operator()(const Segment& s) const {
        Vec ab = s.b - s.a, ap = p - s.a;
        float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.f, 1.f);
        return length(p - Vec{s.a.x + ab.x * t, s.a.y + ab.y * t}) * px - halfWidth(s.width);
    }
};

// The picture, back to front. Colours are the scenes' materials where one fits: the day sky, the
// grass, Nana's first skin, the clothes, the bags' brown.
const RoundRect kBadge{{0.03f, 0.03f}, {0.97f, 0.97f}, 0.2f};
std::vector<Shape> picture() {
    const Colour sky = hex("#8EC5FF"), grass = hex("#5B9B3C"), skin = hex("#F5D0C5"),
                 cardigan = hex("#7986CB");
    const Colour hair = hex("#F1F3F5"), hairShade = hex("#8A99A4"), brown = hex("#6D4C41");
    const Colour eye = hex("#4E342E"), mouth = hex("#A0413C"), cheek = hex("#F06292", 0.45f);
    const Colour skinShade = hex("#DDA594"), collar = hex("#FFFFFF");
    return {
        {kBadge, Gradient{mix(sky, hex("#3D8AE0"), 0.5f), mix(sky, hex("#FFFFFF"), 0.2f), 0.03f, 0.8f}},
        {Circle{{0.5f, 1.55f}, 0.78f}, grass},
        {Circle{{0.16f, 0.86f}, 0.12f}, mix(grass, hex("#2E6B1F"), 0.35f), 24},
        {Circle{{0.86f, 0.88f}, 0.1f}, mix(grass, hex("#2E6B1F"), 0.35f), 24},
        // shoulders in a cardigan with a white collar
        {Ellipse{{0.5f, 1.02f}, 0.34f, 0.25f, 0}, cardigan},
        {Ellipse{{0.5f, 0.79f}, 0.1f, 0.05f, 0}, collar, 32},
        // silver hair with its bun, outlined so it stands out from the sky at every size
        {Ring{{0.5f, 0.17f}, 0.1175f, 0.015f}, hairShade},
        {Ring{{0.5f, 0.47f}, 0.2975f, 0.015f}, hairShade},
        {Circle{{0.5f, 0.17f}, 0.11f}, hair},
        {Circle{{0.5f, 0.47f}, 0.29f}, hair},
        // ears and face
        {Circle{{0.265f, 0.55f}, 0.045f}, skinShade},
        {Circle{{0.735f, 0.55f}, 0.045f}, skinShade},
        {Ellipse{{0.5f, 0.555f}, 0.225f, 0.235f, 0}, skin},
        // the fringe, parted in the middle
        {Ellipse{{0.39f, 0.37f}, 0.145f, 0.07f, 18}, hair},
        {Ellipse{{0.61f, 0.37f}, 0.145f, 0.07f, -18}, hair},
        // cheeks, eyes, glasses, nose and a smile
        {Circle{{0.355f, 0.64f}, 0.05f}, cheek, 22},
        {Circle{{0.645f, 0.64f}, 0.05f}, cheek, 22},
        {Circle{{0.41f, 0.54f}, 0.026f}, eye},
        {Circle{{0.59f, 0.54f}, 0.026f}, eye},
        {Ring{{0.41f, 0.54f}, 0.072f, 0.02f}, brown, 40},
        {Ring{{0.59f, 0.54f}, 0.072f, 0.02f}, brown, 40},
        {Segment{{0.482f, 0.53f}, {0.518f, 0.53f}, 0.02f}, brown, 40},
        {Ellipse{{0.5f, 0.62f}, 0.022f, 0.028f, 0}, skinShade, 48},
        {Arc{{0.5f, 0.6f}, 0.1f, 25, 155, 0.026f}, mouth},
    };
}

float coverage(float distancePx) {
    return std::clamp(0.5f - distancePx, 0.f, 1.f);
}

Colour paintAt(const Paint& paint, Vec p) {
    if (auto* c = std::get_if<Colour>(&paint)) return *c;
    const auto& g = std::get<Gradient>(paint);
    return mix(g.top, g.bottom, std::clamp((p.y - g.y0) / (g.y1 - g.y0), 0.f, 1.f));
}

// RGBA, not premultiplied, as PNG stores it.
std::vector<unsigned char> render(int size) {
    std::vector<Shape> shapes = picture();
    std::vector<unsigned char> out(size_t(size) * size_t(size) * 4);
    float px = float(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Vec p{(float(x) + 0.5f) / px, (float(y) + 0.5f) / px};
            Distance d{p, px};
            float clip = coverage(d(kBadge));
            float r = 0, g = 0, b = 0, a = 0;  // premultiplied
            for (const Shape& s : shapes) {
                if (size < s.minSize) continue;
                Colour c = paintAt(s.paint, p);
                float k = coverage(std::visit(d, s.geometry)) * c.a * clip;
                r = c.r * k + r * (1 - k);
                g = c.g * k + g * (1 - k);
                b = c.b * k + b * (1 - k);
                a = k + a * (1 - k);
            }
            unsigned char* o = &out[(size_t(y) * size_t(size) + size_t(x)) * 4];
            auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround(std::clamp(v, 0.f, 1.f) * 255));
            };
            o[0] = byte(a > 0 ? r / a : 0);
            o[1] = byte(a > 0 ? g / a : 0);
            o[2] = byte(a > 0 ? b / a : 0);
            o[3] = byte(a);
        }
    }
    return out;
}

// The SVG is drawn on a 128-unit canvas: every shape, whatever its smallest size.
std::string svg() {
    constexpr float u = 128;
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(2);
    auto fill = [&](const Paint& paint, int index) {
        std::ostringstream f;
        if (auto* c = std::get_if<Colour>(&paint)) {
            f << "fill=\"" << svgColour(*c) << "\"";
            if (c->a < 1) f << " fill-opacity=\"" << c->a << "\"";
        } else {
            f << "fill=\"url(#paint" << index << ")\"";
        }
        return f.str();
    };
    auto stroke = [&](const Paint& paint, float width) {
        std::ostringstream f;
        f.setf(std::ios::fixed);
        f.precision(2);
        f << "fill=\"none\" stroke=\"" << svgColour(std::get<Colour>(paint)) << "\" stroke-width=\""
          << width * u << "\" stroke-linecap=\"round\"";
        return f.str();
    };
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">\n"
      << "  <title>Nana's Day</title>\n  <defs>\n"
      << "    <clipPath id=\"badge\"><rect x=\"" << kBadge.min.x * u << "\" y=\"" << kBadge.min.y * u
      << "\" width=\"" << (kBadge.max.x - kBadge.min.x) * u << "\" height=\""
      << (kBadge.max.y - kBadge.min.y) * u << "\" rx=\"" << kBadge.radius * u << "\"/></clipPath>\n";
    std::vector<Shape> shapes = picture();
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (auto* g = std::get_if<Gradient>(&shapes[i].paint)) {
            s << "    <linearGradient id=\"paint" << i << "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\""
              << g->y0 * u << "\" x2=\"0\" y2=\"" << g->y1 * u << "\"><stop offset=\"0\" stop-color=\""
              << svgColour(g->top) << "\"/><stop offset=\"1\" stop-color=\"" << svgColour(g->bottom)
              << "\"/></linearGradient>\n";
        }
    }
    s << "  </defs>\n  <g clip-path=\"url(#badge)\">\n";
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        int index = int(i);
        s << "    ";
        std::visit(
            [&](const auto& g) {
                using T = std::decay_t<decltype(g)>;
                if constexpr (std::is_same_v<T, Circle>) {
                    s << "<circle cx=\"" << g.c.x * u << "\" cy=\"" << g.c.y * u << "\" r=\"" << g.r * u
                      << "\" " << fill(shape.paint, index) << "/>";
                } else if constexpr (std::is_same_v<T, Ellipse>) {
                    s << "<ellipse cx=\"" << g.c.x * u << "\" cy=\"" << g.c.y * u << "\" rx=\"" << g.rx * u
                      << "\" ry=\"" << g.ry * u << "\"";
                    if (g.degrees != 0)
                        s << " transform=\"rotate(" << g.degrees << " " << g.c.x * u << " " << g.c.y * u
                          << ")\"";
                    s << " " << fill(shape.paint, index) << "/>";
                } else if constexpr (std::is_same_v<T, RoundRect>) {
                    s << "<rect x=\"" << g.min.x * u << "\" y=\"" << g.min.y * u << "\" width=\""
                      << (g.max.x - g.min.x) * u << "\" height=\"" << (g.max.y - g.min.y) * u << "\" rx=\""
                      << g.radius * u << "\" " << fill(shape.paint, index) << "/>";
                } else if constexpr (std::is_same_v<T, Ring>) {
                    s << "<circle cx=\"" << g.c.x * u << "\" cy=\"" << g.c.y * u << "\" r=\"" << g.r * u
                      << "\" " << stroke(shape.paint, g.width) << "/>";
                } else if constexpr (std::is_same_v<T, Arc>) {
                    auto at = [&](float deg) {
                        float t = deg * kPi / 180;
                        return Vec{(g.c.x + g.r * std::cos(t)) * u, (g.c.y + g.r * std::sin(t)) * u};
                    };
                    Vec a = at(g.a0), b = at(g.a1);
                    s << "<path d=\"M " << a.x << " " << a.y << " A " << g.r * u << " " << g.r * u << " 0 "
                      << (g.a1 - g.a0 > 180 ? 1 : 0) << " 1 " << b.x << " " << b.y << "\" "
                      << stroke(shape.paint, g.width) << "/>";
                } else {
                    s << "<line x1=\"" << g.a.x * u << "\" y1=\"" << g.a.y * u << "\" x2=\"" << g.b.x * u
                      << "\" y2=\"" << g.b.y * u << "\" " << stroke(shape.paint, g.width) << "/>";
                }
            },
            shape.geometry);
        s << "\n";
    }
    s << "  </g>\n</svg>\n";
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::cerr << "Usage: icongen OUTDIR\n"
                     "  writes OUTDIR/hicolor/<N>x<N>/apps/nanaday.png and "
                     "OUTDIR/hicolor/scalable/apps/nanaday.svg\n";
        return 2;
    }
    namespace fs = std::filesystem;
    fs::path root = fs::path(argv[1]) / "hicolor";
    std::error_code ec;
    for (int size : kSizes) {
        fs::path dir = root / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(dir, ec);
        std::vector<unsigned char> pixels = render(size);
        std::string file = (dir / "nanaday.png").string();
        if (ec || !stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4)) {
            std::cerr << "icongen: cannot write " << file << "\n";
            return 1;
        }
    }
    fs::path dir = root / "scalable" / "apps";
    fs::create_directories(dir, ec);
    std::ofstream out(dir / "nanaday.svg");
    out << svg();
    out.close();
    if (ec || !out) {
        std::cerr << "icongen: cannot write " << (dir / "nanaday.svg").string() << "\n";
        return 1;
    }
    return 0;
}
