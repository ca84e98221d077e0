/*
 * Holds the GLSL text of the drawing passes as constant bodies and puts a body together with its
 * header into a source ready to compile. A caller picks a vertex and fragment pair, passes each
 * body through shaderSource() with the names of the features it wants, and compiles the two
 * results. Both stages of a pair need the same list, because the names switch matching outputs and
 * inputs on together. The scene and depth-only vertex stages share their attribute locations and
 * position sums, so the same instance data can feed both. The scene's output is already encoded
 * for display, and the edge-smoothing pass measures its contrast on such values.
 */
#include "app/render/Shaders.h"

namespace app::render {

std::string shaderSource(GlslDialect dialect, ShaderStage stage, std::string_view body,
                         const std::vector<std::string>& defines) {
    std::string s;
    if (dialect == GlslDialect::Core330) {
        s = "#version 330 core\n";
    } else {
        s = "#version 300 es\n";
        // ES gives fragment shaders no default precision for float, and no stage one for
        // sampler2DShadow, so without these lines the scene's fragment stage would not compile
        // with SHADOW on. The shadow sampler's line is harmless in programs that have no such
        // sampler.
        s += stage == ShaderStage::Fragment
                 ? "precision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
                 : "precision highp float;\nprecision highp int;\n";
    }
    // An entry is the text after "#define", so it may be a bare name or a name and a value. The
    // bodies here test only with #ifdef: "SHADOW 0" would still turn shadows on, and leaving the
    // entry out is the way to turn them off.
    for (const auto& d : defines) s += "#define " + d + "\n";
    s += body;
    return s;
}

namespace shaders {

// Lit, shadowed scene geometry, lit per pixel: the vertex stage only places the surface (world
// position, normal, eye vector, depth, shadow-map position); the light of the sun and of the sky
// and ground, the shadow, textures, patterns, the sky's sheen and fog are worked out per pixel, so
// round things (heads, capsules, the car's curves) shade smoothly and a point light falls off
// across a face. Features are compiled in only where a material uses them (PATTERN, TEXTURE,
// SPECULAR, DOUBLE_SIDED) or the frame has them (SHADOW, POINTS): software GL runs every
// instruction of a shader for every pixel, so the common surface pays for nothing else; and each
// program it compiles costs memory, so cheap things (glow, flowing water) are plain uniforms.
const char* const sceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
uniform mat4 uShadowViewProj;
uniform float uShadowNormalOffset;
uniform vec4 uColor;
uniform vec3 uEye;
uniform vec3 uViewForward;
uniform float uFogDensity;
out vec4 vAlbedo;
out vec3 vNormal;
out vec3 vToEye;
out float vFog;
#ifdef SHADOW
out vec3 vShadow;
#endif
#ifdef TEXTURE
out vec2 vUv;
#endif
#ifdef PATTERN
uniform bool uPatternWorld;
uniform float uPatternScale;
uniform vec3 uPatternFlow;  // water drifts: an offset that grows with time
out vec2 vPatternUv;
#endif
#ifdef POINTS
out vec3 vWorld;
#endif
invariant gl_Position;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec3 scale = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
    vec4 world = model * vec4(aPosition, 1.0);
    // Inverse transpose of rotation * scale, without a matrix inverse.
    vec3 n = normalize(mat3(model) * (aNormal / max(scale * scale, vec3(1e-8))));
    vAlbedo = uColor * vec4(aColor.rgb * aColor.rgb, aColor.a);
    vNormal = n;
    vToEye = uEye - world.xyz;
    // Fog changes slowly with distance: the vertices' share, interpolated, is near enough.
    float depth = dot(-vToEye, uViewForward);
    vFog = exp2(-uFogDensity * uFogDensity * depth * depth * 1.4427);
#ifdef SHADOW
    vShadow = (uShadowViewProj * vec4(world.xyz + n * uShadowNormalOffset, 1.0)).xyz * 0.5 + 0.5;  // orthographic: w is 1
#endif
#ifdef TEXTURE
    vUv = aUv;
#endif
#ifdef PATTERN
    // Patterns keep their world size on boxes of any size: world space for things that stay,
    // scaled object space for things that move.
    // The tile seen along the surface's main axis, chosen per vertex: the world's faces are flat,
    // so their corners agree (a round surface shows where its main axis changes).
    vec3 p = (uPatternWorld ? world.xyz : aPosition * scale) / uPatternScale;
    p += uPatternFlow;
    vec3 a = abs(uPatternWorld ? n : aNormal);
    vPatternUv = (a.y >= a.x && a.y >= a.z) ? p.xz : (a.x >= a.z ? p.zy : p.xy);
#endif
#ifdef POINTS
    vWorld = world.xyz;
#endif
    gl_Position = uViewProj * world;
}
)";

// Texture colour is squared as a cheap step to linear light (0.5 becomes 0.25); alpha is not. A
// pattern's second channel scales brightness from 0.6 to 1.4, with 0.5 neutral. Points outside the
// shadow map count as lit. A point light's w is its reach and must not be zero: halfway out, fall
// is 0.5 and the light a quarter. uPointCount must not exceed 4, the size of the arrays. Fog is
// mixed in after the filmic curve, so uFogColor must already be a display colour; vFog is the
// share of the surface that stays, 1 meaning no fog.
const char* const sceneFragment = R"(
in vec4 vAlbedo;
in vec3 vNormal;
in vec3 vToEye;
in float vFog;
uniform vec3 uTowardSun;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform float uEmission;
out vec4 outColor;
#ifdef SHADOW
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowBias;
#endif
#ifdef TEXTURE
in vec2 vUv;
uniform sampler2D uMainTexture;
#endif
#ifdef PATTERN
in vec2 vPatternUv;
uniform vec3 uPatternRatio;  // the pattern's colour over the material's, per channel
uniform sampler2D uPatternTexture;
#endif
#ifdef POINTS
in vec3 vWorld;
uniform int uPointCount;
uniform vec4 uPointPosition[4];
uniform vec3 uPointColor[4];
#endif
#ifdef SPECULAR
uniform float uSpecular;
#endif

void main() {
    vec4 base = vAlbedo;
#ifdef TEXTURE
    vec4 tex = texture(uMainTexture, vUv);
    base *= vec4(tex.rgb * tex.rgb, tex.a);
#endif
    vec3 albedo = base.rgb;
#ifdef PATTERN
    vec2 t = texture(uPatternTexture, vPatternUv).rg;
    albedo *= mix(vec3(1.0), uPatternRatio, t.x) * (0.6 + 0.8 * t.y);
#endif
    vec3 n = normalize(vNormal);
#ifdef DOUBLE_SIDED
    if (!gl_FrontFacing) n = -n;
#endif
    // Light from the sky above and the ground below, by where the surface faces; the sun's
    // where it reaches.
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    float sun = max(dot(n, uTowardSun), 0.0);
    float shade = 1.0;
#ifdef SHADOW
    if (sun > 0.0 && abs(vShadow.x - 0.5) < 0.5 && abs(vShadow.y - 0.5) < 0.5 && vShadow.z < 1.0)
        shade = texture(uShadowMap, vec3(vShadow.xy, vShadow.z - uShadowBias));
#endif
    vec3 color = albedo * (ambient + uSunColor * (sun * shade));
    // Every surface mirrors a little of the sky where it is seen edge-on (Fresnel): far floors
    // and roads lighten towards the horizon as they do outdoors.
    vec3 v = vToEye * inversesqrt(max(dot(vToEye, vToEye), 1e-8));
    float grazing = 1.0 - clamp(dot(n, v), 0.0, 1.0);
    float g2 = grazing * grazing;
    float sheen = 0.04 + 0.96 * g2 * g2 * grazing;
#ifdef SPECULAR
    vec3 h = normalize(uTowardSun + v);
    color += uSunColor * (pow(max(dot(n, h), 0.0), mix(10.0, 140.0, uSpecular)) * uSpecular * shade * step(0.001, sun) * 0.6);
    color += uAmbientSky * (sheen * (0.25 + 0.5 * uSpecular));
#else
    color += uAmbientSky * (sheen * 0.25);
#endif
#ifdef POINTS
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPosition[i].xyz - vWorld;
        float len = length(d);
        float fall = clamp(1.0 - len / uPointPosition[i].w, 0.0, 1.0);
        color += albedo * uPointColor[i] * (max(dot(n, d / max(len, 1e-4)), 0.0) * fall * fall);
    }
#endif
    color = mix(color, albedo * 1.7, uEmission);
    // A filmic curve that also encodes for the display.
    vec3 x = max(color - 0.004, 0.0);
    vec3 shown = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
    outColor = vec4(mix(uFogColor, shown, vFog), base.a);
}
)";

// Locations 4 to 7 are the columns of the instance's model matrix, as in sceneVertex. Change the
// position sums in one shader and the other must follow, since invariant only holds for identical
// expressions and inputs; otherwise surfaces could fail a depth test against their own earlier
// depths. When this draws the shadow map, uViewProj has to be the matrix the scene gets as
// uShadowViewProj.
const char* const shadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
// The same sums as the scene's vertex stage, so the depth pass before colour gives the very same
// depths.
invariant gl_Position;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    gl_Position = uViewProj * world;
}
)";

// Depth is written from gl_Position without help, so main stays empty. Nothing is discarded and no
// texture is read, so a mesh drawn with this casts the shadow of its full shape, whatever its
// alpha.
const char* const shadowFragment = R"(
void main() {}
)";

// Flat colour per vertex: the sky grid.
const char* const colorVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPosition, 1.0);
}
)";

// The interpolated colour goes out with no tone curve, so the vertex colours must already be
// display values, like the scene's fog colour.
const char* const colorFragment = R"(
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// Corners arrive in world space with no model matrix, so quads of different kinds can share a draw
// as long as they need the same uTexture. All corners of a quad must carry the same aKind. The
// fragment stage compares against halves, so a kind of 2 that interpolates to 1.9999 is still a
// beam. Badges, beams and discs expect aUv to run from 0 to 1 across the quad, while glyphs use it
// to address the atlas.
const char* const quadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vKind;
void main() {
    vUv = aUv;
    vColor = aColor;
    vKind = aKind;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Kinds: 0 a glyph (alpha from the font atlas), 1 a round badge, 2 a beam of light, 3 a sprite,
// 4 a soft bright disc (sun, moon, stars).
const char* const quadFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vKind;
uniform sampler2D uTexture;
out vec4 outColor;
void main() {
    if (vKind < 0.5) {
        outColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).a);
    } else if (vKind < 1.5) {
        float d = length(vUv * 2.0 - 1.0);
        float disc = 1.0 - smoothstep(0.92, 1.0, d);
        float ring = smoothstep(0.72, 0.8, d);
        outColor = vec4(mix(vColor.rgb, vec3(1.0), ring * 0.85), vColor.a * disc);
    } else if (vKind < 2.5) {
        float x = vUv.x * 2.0 - 1.0;
        float core = pow(max(1.0 - x * x, 0.0), 3.0);
        float rise = pow(1.0 - vUv.y, 1.4) * smoothstep(0.0, 0.04, vUv.y);
        outColor = vec4(mix(vColor.rgb, vec3(1.0), core * 0.5), vColor.a * core * rise);
    } else if (vKind < 3.5) {
        outColor = texture(uTexture, vUv) * vColor;
    } else {
        float d = length(vUv * 2.0 - 1.0);
        float core = 1.0 - smoothstep(0.45, 0.6, d);
        float halo = 1.0 - smoothstep(0.0, 1.0, d);
        outColor = vec4(vColor.rgb, vColor.a * max(core, halo * halo * 0.35));
    }
    if (outColor.a < 0.004) discard;
}
)";

// Needs no vertex buffer: draw three vertices starting at 0. Their ids give p as (0,0), (2,0) and
// (0,2), so the corners land at (-1,-1), (3,-1) and (-1,3), one triangle that covers the whole
// screen with vUv from 0 to 1 on its visible part. The fragment stage reads texels by
// gl_FragCoord, so the picture and the viewport must match in size and start at the origin.
const char* const fxaaVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Edge smoothing in one light pass: the luma of the four diagonal neighbours tells whether the
// pixel sits on an edge and which way the edge runs; edge pixels are blended with samples taken
// along it. Flat areas cost five unfiltered reads.
const char* const fxaaFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 outColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uScene, 0) - 1;
    vec3 m = texelFetch(uScene, p, 0).rgb;
    float lnw = luma(texelFetch(uScene, clamp(p + ivec2(-1, 1), ivec2(0), last), 0).rgb);
    float lne = luma(texelFetch(uScene, clamp(p + ivec2(1, 1), ivec2(0), last), 0).rgb);
    float lsw = luma(texelFetch(uScene, clamp(p + ivec2(-1, -1), ivec2(0), last), 0).rgb);
    float lse = luma(texelFetch(uScene, clamp(p + ivec2(1, -1), ivec2(0), last), 0).rgb);
    float lm = luma(m);
    float lo = min(lm, min(min(lnw, lne), min(lsw, lse)));
    float hi = max(lm, max(max(lnw, lne), max(lsw, lse)));
    if (hi - lo < max(0.05, hi * 0.15)) {
        outColor = vec4(m, 1.0);
        return;
    }
    // Across the edge the luma changes most; along it, least.
    vec2 dir = vec2((lsw + lse) - (lnw + lne), (lnw + lsw) - (lne + lse));
    float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 inner = 0.5 * (texture(uScene, vUv - dir * (1.0 / 6.0)).rgb + texture(uScene, vUv + dir * (1.0 / 6.0)).rgb);
    vec3 outer = inner * 0.5 + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
    float lOuter = luma(outer);
    outColor = vec4((lOuter < lo || lOuter > hi) ? inner : outer, 1.0);
}
)";

}  // namespace shaders

}  // namespace app::render
