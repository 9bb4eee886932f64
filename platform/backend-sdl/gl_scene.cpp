// Sections:
//   [gl]        shader building, mesh buffers
//   [meshes]    procedural meshes: sphere, box, rock, swimmer, blades, shell, ground grid
//   [shaders]   the lit shader (sway, tail beat, caustics, depth light, fog), backdrop, blob
//   [frame]     gathering the scene, drawing passes
#include "platform/backend-sdl/gl_scene.h"

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

// Draws the fish tank in 3D through OpenGL. A GlScene builds its shader programs and procedural
// meshes once, when it is constructed; each Draw call then gathers the active components, plans a
// pass from the quality settings and paints in a fixed order: backdrop, opaque things, then
// blended ones. Smaller passes go to an offscreen target that is stretched over the caller's view
// at the end. Bubbles and ground meshes are kept from frame to frame, the rest is gathered anew.
// The macro must come before the GL headers, because glext.h declares its function prototypes only
// when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace aq {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- [gl] -----------------------------------------------------------------------------------

GLuint Compile(GLenum kind, const char* src, std::string& error) {
    // The shader is returned even when it fails to compile. The link in Program then fails too,
    // and both logs end up in the same string.
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint okay = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &okay);
    if (!okay) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        // Appending, not assigning, lets one string collect the logs of all four programs;
        // GlScene::ok treats an empty string as success.
        error += log;
    }
    return s;
}

GLuint Program(const char* vs, const char* fs, std::string& error) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error), f = Compile(GL_FRAGMENT_SHADER, fs, error);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint okay = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &okay);
    if (!okay) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error += log;
    }
    // A shader attached to a program is only marked for deletion here; GL frees it together with
    // the program, so the destructor has just programs to delete.
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// Position, normal, and two shape parameters: x how much the shape's motion moves the vertex
// (0 at a fish's head and a blade's root), y how much of the accent colour it takes.
struct Vertex {
    // The order and types here are read back by Upload through offsetof, as attribute locations 0,
    // 1 and 2 of the vertex shaders. A new field needs an attribute there as well.
    glm::vec3 pos, normal;
    glm::vec2 param;
};

// A plain set of GL names with no destructor. A copy shares the same buffers, so exactly one
// holder should call Free; a vao of 0 stands for an empty mesh.
struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLenum mode = GL_TRIANGLES;
};

// Copies vertices and indices into static GL buffers and records the layout in a vertex array. The
// vectors are not needed once it returns. A GL context must be current.
Mesh Upload(const std::vector<Vertex>& v, const std::vector<unsigned>& idx, GLenum mode = GL_TRIANGLES) {
    Mesh m;
    m.mode = mode;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &m.ibo);
    // The index buffer binding is stored in the bound vertex array, which is why Draw has to bind
    // nothing but the vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(unsigned)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, param)));
    // Unbound so that a later index buffer binding cannot be recorded in this mesh by accident.
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(idx.size());
    return m;
}

void Free(Mesh& m) {
    if (!m.vao) return;
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    // Clearing the names turns a second Free of the same mesh into a no-op.
    m = {};
}

// ---- [meshes] -------------------------------------------------------------------------------

float Hash1(int i) {
    // Multiplies and shifts scramble the bits, and the low 16 become a float from 0 to 1, both
    // ends included. The same input gives the same output, so shapes do not change between runs.
    // An input of 0 stays 0 through every step.
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h & 0xffffu) / 65535.f;
}

// A unit-diameter sphere; `lumps` > 0 pushes the surface in and out by a few smooth waves.
Mesh SphereMesh(int rings, int segments, float lumps, int seed, float flatten = 1.f) {
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    // Three phases drawn from the seed shift the waves, so each seed gives a different rock from
    // the same formula.
    const float a = Hash1(seed) * 6.f, b = Hash1(seed + 7) * 6.f, c = Hash1(seed + 13) * 6.f;
    auto radius = [&](glm::vec3 d) {
        if (lumps <= 0.f) return 0.5f;
        // The three waves add up to at most 1.05 either way. With lumps at 0.35 the radius
        // therefore stays between about 0.32 and 0.68, and never reaches the centre.
        return 0.5f *
               (1.f + lumps * (0.5f * std::sin(d.x * 3.1f + a) * std::sin(d.z * 2.7f + b) +
                               0.35f * std::sin(d.y * 4.3f + c) + 0.2f * std::sin((d.x + d.z) * 6.f + a)));
    };
    for (int r = 0; r <= rings; ++r) {
        float th = static_cast<float>(r) / static_cast<float>(rings) * kPi;
        // The loop runs to segments inclusive, so the last column lies on top of the first. With
        // 14 rings and 20 segments that is 15 * 21 = 315 vertices.
        for (int s = 0; s <= segments; ++s) {
            float ph = static_cast<float>(s) / static_cast<float>(segments) * 2.f * kPi;
            glm::vec3 d(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
            glm::vec3 p = d * radius(d);
            p.y *= flatten;
            // The direction serves as a first normal. It survives only where the face sum further
            // down comes out near zero.
            v.push_back({p, d, {0.f, 0.f}});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // A row holds segments + 1 vertices, and i1 is the vertex one row further on. With 20
            // segments, r = 1 and s = 2 give i0 = 23 and i1 = 44.
            unsigned i0 = static_cast<unsigned>(r * (segments + 1) + s),
                     i1 = i0 + static_cast<unsigned>(segments + 1);
            idx.insert(idx.end(), {i0, i1, i0 + 1, i0 + 1, i1, i1 + 1});
        }
    // Normals from the faces, so lumps shade as lumps.
    std::vector<glm::vec3> n(v.size(), glm::vec3(0.f));
    // The cross product is left unnormalised: its length is twice the triangle's area, so large
    // faces weigh more in the shared normal.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        glm::vec3 f = glm::cross(v[idx[i + 1]].pos - v[idx[i]].pos, v[idx[i + 2]].pos - v[idx[i]].pos);
        for (int k = 0; k < 3; ++k) n[idx[i + static_cast<size_t>(k)]] += f;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        float l = glm::length(n[i]);
        // The very first vertex needs this guard. Its one triangle has two corners on the pole and
        // so no area, and the vertex keeps its first normal, straight up.
        if (l > 1e-6f) {
            glm::vec3 nn = n[i] / l;
            // Winding is not fixed by this construction; keep normals pointing outward.
            v[i].normal = glm::dot(nn, v[i].pos) < 0.f ? -nn : nn;
        }
    }
    return Upload(v, idx);
}

// Each face gets four vertices of its own, 24 in all, because corners shared between faces would
// need one normal for three directions. The box has sides of length 1, so a model matrix scale is
// its size.
Mesh BoxMesh() {
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    const glm::vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& f : n) {
        // The helper axis must not be parallel to the face normal, or the cross product would be
        // zero: X for the top and bottom, Y for the other four.
        glm::vec3 u = std::fabs(f.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        glm::vec3 w = glm::cross(f, u);
        unsigned base = static_cast<unsigned>(v.size());
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks the side along u and bit 1 the side along w. On the +X face u is Y
            // and w is Z, so k = 2 gives (0.5, -0.5, 0.5).
            float su = (k & 1) ? 0.5f : -0.5f, sw = (k & 2) ? 0.5f : -0.5f;
            v.push_back({f * 0.5f + u * su + w * sw, f, {0.f, 0.f}});
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
    return Upload(v, idx);
}

// A body of length 1 along +Z (head at +0.5), an oval cross-section, a forked tail and two
// side fins; param.x grows toward the tail so the vertex shader bends the back half.
Mesh SwimmerMesh() {
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    const int rings = 14, seg = 14;
    for (int r = 0; r <= rings; ++r) {
        float t = static_cast<float>(r) / static_cast<float>(rings); // 0 head, 1 tail root
        // The body ends at z = -0.35. The tail lobes start slightly inside it, at -0.33, and reach
        // back to -0.62.
        float z = 0.5f - t * 0.85f;
        // The sine closes the body at both ends, and the 0.7 power moves the thickest part ahead
        // of the middle. At t = 0.37 the sine is about 1 and the taper 0.8, giving half a height
        // of roughly 0.21 and half a width of 0.13.
        float prof = std::sin(std::pow(t, 0.7f) * kPi) * (1.f - 0.55f * t);
        for (int s = 0; s <= seg; ++s) {
            float ph = static_cast<float>(s) / static_cast<float>(seg) * 2.f * kPi;
            glm::vec3 d(std::cos(ph), std::sin(ph), 0.f);
            glm::vec3 p(d.x * prof * 0.16f, d.y * prof * 0.26f, z);
            // Dividing by the half axes gives the normal of an ellipse, which the plain direction
            // would not be. The z part runs from 1 at the head to -1 at the tail and tilts it a
            // little toward the ends.
            glm::vec3 nrm = glm::normalize(glm::vec3(d.x / 0.16f, d.y / 0.26f, (0.5f - t) * 2.f));
            // The back and the belly take the accent in a soft stripe.
            float stripe = 0.5f + 0.5f * std::sin(t * 18.f);
            // Squaring t keeps the front steady: halfway along, the weight is 0.25, at the tail
            // root 1. Where d.y is above 0.55 the accent is 0.8, elsewhere it moves between 0 and
            // 0.25 in bands along the length.
            v.push_back({p, nrm, {t * t, d.y > 0.55f ? 0.8f : stripe * 0.25f}});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < seg; ++s) {
            unsigned i0 = static_cast<unsigned>(r * (seg + 1) + s), i1 = i0 + static_cast<unsigned>(seg + 1);
            idx.insert(idx.end(), {i0, i1, i0 + 1, i0 + 1, i1, i1 + 1});
        }
    // Adds one flat triangle with vertices of its own, so that fins get a hard normal and do not
    // disturb the body's smooth ones. wa holds the sway weight of a, b and c in that order. The
    // corners must not lie on one line, since the normal would then be a division by zero.
    auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 wa, float accent) {
        glm::vec3 nrm = glm::normalize(glm::cross(b - a, c - a));
        unsigned base = static_cast<unsigned>(v.size());
        v.push_back({a, nrm, {wa.x, accent}});
        v.push_back({b, nrm, {wa.y, accent}});
        v.push_back({c, nrm, {wa.z, accent}});
        idx.insert(idx.end(), {base, base + 1, base + 2});
    };
    // Tail: two lobes.
    const float tz = -0.33f;
    // The root weight of 0.9 is close to the body's own at that point, where t is about 0.98 and
    // its square 0.95, so the tail stays attached while it beats. The tips go past 1 and swing
    // widest.
    tri({0, 0, tz}, {0, 0.22f, -0.62f}, {0, 0.02f, -0.5f}, {0.9f, 1.2f, 1.1f}, 1.f);
    tri({0, 0, tz}, {0, -0.02f, -0.5f}, {0, -0.2f, -0.6f}, {0.9f, 1.1f, 1.2f}, 1.f);
    // Dorsal fin and side fins.
    tri({0, 0.2f, 0.12f}, {0, 0.34f, -0.08f}, {0, 0.16f, -0.18f}, {0.05f, 0.25f, 0.4f}, 1.f);
    // The side fins mirror each other in x and have weight 0 at the front corner, which holds them
    // to the body.
    tri({0.1f, -0.08f, 0.14f}, {0.28f, -0.18f, 0.0f}, {0.12f, -0.12f, 0.02f}, {0.f, 0.1f, 0.05f}, 1.f);
    tri({-0.1f, -0.08f, 0.14f}, {-0.28f, -0.18f, 0.0f}, {-0.12f, -0.12f, 0.02f}, {0.f, 0.1f, 0.05f}, 1.f);
    return Upload(v, idx);
}

// Blades of height 1 rising from a unit-wide base; param.x is the height along the blade, so
// only tips sway; tips take the accent.
Mesh BladesMesh(int variant) {
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    // The count runs from 5 to 9 for variants that are not negative. Impl passes 2, 5, 8 and 11,
    // which give 7, 5, 8 and 6 blades.
    const int blades = 5 + variant % 5, steps = 6;
    for (int b = 0; b < blades; ++b) {
        float ang = Hash1(b * 17 + variant) * 2.f * kPi;
        float rad = 0.05f + 0.3f * Hash1(b * 31 + variant);
        float h = 0.6f + 0.4f * Hash1(b * 7 + variant);
        float w = 0.07f + 0.05f * Hash1(b * 3 + variant);
        float lean = (Hash1(b * 11 + variant) - 0.5f) * 0.6f;
        glm::vec3 root(std::cos(ang) * rad, 0.f, std::sin(ang) * rad);
        // The side direction is at right angles to out, so a blade turns its flat face away from
        // the middle of the tuft.
        glm::vec3 side(-std::sin(ang), 0.f, std::cos(ang));
        glm::vec3 out(std::cos(ang), 0.f, std::sin(ang));
        unsigned base = static_cast<unsigned>(v.size());
        for (int s = 0; s <= steps; ++s) {
            float t = static_cast<float>(s) / static_cast<float>(steps);
            // The blade narrows from its full half width at the root to 15 percent of it at the
            // tip, so the tip is blunt and its last quad still has area.
            float half = w * (1.f - t * 0.85f);
            // The lean grows with the square of the height, so a blade leaves the ground upright
            // and curves further up. A negative lean, down to -0.3, bends it inward.
            glm::vec3 c = root + glm::vec3(0.f, t * h, 0.f) + out * (lean * t * t);
            glm::vec3 nrm = glm::normalize(out + glm::vec3(0.f, 0.3f, 0.f));
            // The vertex shader squares param.x again before it sways the vertex: the middle of a
            // blade moves a quarter as far as its tip, and the root stays put.
            v.push_back({c - side * half, nrm, {t, t * t}});
            v.push_back({c + side * half, nrm, {t, t * t}});
        }
        for (int s = 0; s < steps; ++s) {
            // Each step added two vertices, left and right. For s = 1 the quad starts at base + 2
            // and uses that vertex and the next three.
            unsigned i = base + static_cast<unsigned>(s * 2);
            idx.insert(idx.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
        }
    }
    return Upload(v, idx);
}

// A ribbed half dome of unit diameter resting on y = 0.
Mesh ShellMesh() {
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    const int rings = 8, seg = 24;
    for (int r = 0; r <= rings; ++r) {
        // The angle stops at a quarter turn, which leaves the dome open underneath with its rim on
        // y = 0.
        float th = static_cast<float>(r) / static_cast<float>(rings) * kPi * 0.5f;
        for (int s = 0; s <= seg; ++s) {
            float ph = static_cast<float>(s) / static_cast<float>(seg) * 2.f * kPi;
            float rib = 1.f + 0.08f * std::sin(ph * 12.f) * std::sin(th * 2.f);
            glm::vec3 d(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
            // The factor 0.7 squashes the dome to a height of 0.35, while the normals stay those
            // of the round dome.
            v.push_back(
                {d * 0.5f * rib * glm::vec3(1.f, 0.7f, 1.f), d, {0.f, 0.5f + 0.5f * std::sin(ph * 12.f)}});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < seg; ++s) {
            unsigned i0 = static_cast<unsigned>(r * (seg + 1) + s), i1 = i0 + static_cast<unsigned>(seg + 1);
            idx.insert(idx.end(), {i0, i1, i0 + 1, i0 + 1, i1, i1 + 1});
        }
    return Upload(v, idx);
}

// The ground of a collider as a grid in its object's local space.
Mesh GroundMesh(const GroundCollider& g, Vector2 fallbackHalf) {
    // A height field needs at least two samples a side and some data; without them the ground is a
    // flat sheet at height 0.
    const bool field = g.resolution >= 2 && !g.heights.empty();
    // The size comes from the field, failing that from the collider's extent, and if that is not
    // positive from the caller's half size.
    const Vector2 half = field ? g.size * 0.5f : (g.extent.x > 0.f ? g.extent : fallbackHalf);
    // The grid is 64 cells a side whatever the collider's resolution, so every ground costs 65 *
    // 65 = 4225 vertices.
    const int n = 64;
    std::vector<Vertex> v;
    std::vector<unsigned> idx;
    auto height = [&](float x, float z) { return field ? g.heightAt(x, z) : 0.f; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = -half.x + 2.f * half.x * static_cast<float>(i) / n;
            float z = -half.y + 2.f * half.y * static_cast<float>(j) / n;
            const float e = 0.05f;
            // The slope is measured between points 0.05 to either side. Flat ground gives (0, 0.1,
            // 0), straight up after normalising; a rise of 1 in 1 along x gives (-0.1, 0.1, 0),
            // leaning back against the slope.
            glm::vec3 nrm = glm::normalize(
                glm::vec3(height(x - e, z) - height(x + e, z), 2.f * e, height(x, z - e) - height(x, z + e)));
            v.push_back({{x, height(x, z), z}, nrm, {0.f, 0.f}});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            unsigned a = static_cast<unsigned>(j * (n + 1) + i), b = a + static_cast<unsigned>(n + 1);
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return Upload(v, idx);
}

// ---- [shaders] ------------------------------------------------------------------------------

const char* kLitVs = R"(#version 330 core
layout(location=0) in vec3 aPos; layout(location=1) in vec3 aNormal; layout(location=2) in vec2 aParam;
uniform mat4 uModel; uniform mat4 uViewProj; uniform mat3 uNormalMat;
uniform float uTime; uniform float uMotion; uniform float uPhase; uniform int uShape;
out vec3 vWorld; out vec3 vNormal; out float vAccent;
void main() {
    vec3 p = aPos;
    if (uShape == 3) {          // swimmer: a wave runs down the body, strongest at the tail
        p.x += sin(uTime * 9.0 * max(uMotion, 0.2) + uPhase - aPos.z * 4.0) * 0.12 * aParam.x * uMotion;
    } else if (uShape == 4) {   // blades: tips sway in the current
        float h = aParam.x * aParam.x;
        p.x += sin(uTime * 1.3 + uPhase + aPos.y * 2.0) * 0.22 * h * uMotion;
        p.z += cos(uTime * 0.9 + uPhase * 1.7 + aPos.y) * 0.14 * h * uMotion;
    }
    vec4 w = uModel * vec4(p, 1.0);
    vWorld = w.xyz; vNormal = uNormalMat * aNormal; vAccent = aParam.y;
    gl_Position = uViewProj * w;
})";

// Shared by the lit and backdrop shaders: value noise and the caustic pattern.
#define AQ_NOISE_GLSL                                                                                        \
    "float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }\n"                   \
    "float noise(vec2 p) { vec2 i = floor(p), f = fract(p); vec2 u = f * f * (3.0 - 2.0 * f);\n"             \
    "  return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), " \
    "u.x), u.y); }\n"                                                                                        \
    "float caustic(vec2 p, float t) {\n"                                                                     \
    "  float a = noise(p + vec2(t * 0.31, t * 0.23)); float b = noise(p * 1.37 - vec2(t * 0.27, -t * 0.19) " \
    "+ a);\n"                                                                                                \
    "  float c = 1.0 - abs(a - b) * 2.6; return pow(clamp(c, 0.0, 1.0), 7.0); }\n"

// The version line has to come first in GLSL, so the noise functions are spliced in after it.
// uShape selects the special cases, and their order matters: bubbles and sparkles replace the lit
// colour after the caustics, while highlight and fog are applied later and so reach them too.
// Depth is 0 at the surface and 1 at the floor; with a surface at 10 and a floor at 0, a point at
// 2.5 has depth 0.75. Fog stops at 0.85, so distant things keep a trace of their own colour.
const char* kLitFs = "#version 330 core\n" AQ_NOISE_GLSL R"(
in vec3 vWorld; in vec3 vNormal; in float vAccent;
uniform vec4 uColor; uniform vec4 uAccent; uniform vec3 uCamPos; uniform vec3 uShallow; uniform vec3 uDeep;
uniform vec3 uSandDark; uniform float uFog; uniform float uCaustic; uniform float uSurfaceY; uniform float uFloorY;
uniform float uHighlight; uniform float uTime; uniform int uShape; uniform float uClarity; uniform int uCausticLayers;
out vec4 frag;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing && uShape == 4) n = -n;
    vec3 V = normalize(uCamPos - vWorld);
    if (dot(n, V) < 0.0 && uShape == 4) n = -n;
    vec3 base = mix(uColor.rgb, uAccent.rgb, clamp(vAccent, 0.0, 1.0));
    float alpha = uColor.a;
    if (uShape == 6) {          // sand: two scales of grain and soft ripples
        float g = noise(vWorld.xz * 2.5) * 0.6 + noise(vWorld.xz * 9.0) * 0.4;
        float ripple = 0.5 + 0.5 * sin(vWorld.x * 2.2 + noise(vWorld.xz * 0.7) * 4.0);
        base = mix(uSandDark, uColor.rgb, clamp(g * 0.7 + ripple * 0.3, 0.0, 1.0));
    }
    vec3 L = normalize(vec3(0.25, 1.0, 0.15));
    float diff = max(dot(n, L), 0.0);
    float depth = clamp((uSurfaceY - vWorld.y) / max(uSurfaceY - uFloorY, 0.01), 0.0, 1.0);
    // Light fades and turns blue with depth; the ambient is the water's own colour.
    vec3 light = mix(vec3(1.0, 0.98, 0.92), uShallow * 1.1, depth * 0.7 * (1.0 - 0.9 * uClarity)) * (0.5 + 0.6 * diff);
    // Fish keep their own colours at any depth, so every kind reads against the water.
    if (uShape == 3) light = mix(light, vec3(1.05), 0.45);
    vec3 lit = base * light + base * uDeep * 0.5 + base * uClarity * 0.3; // clear water scatters sunlight
    // The caustic noise is the costliest part of the shader: the lower levels skip it.
    if (uCausticLayers > 0 && n.y > 0.0) {
        float ca = caustic(vWorld.xz * 0.9, uTime);
        if (uCausticLayers > 1) ca += 0.6 * caustic(vWorld.xz * 1.7 + 3.0, uTime * 1.3);
        lit += ca * n.y * uCaustic * (1.0 - depth * 0.4) * vec3(0.85, 1.0, 1.0) * 0.55;
    }
    float rim = pow(1.0 - max(dot(n, V), 0.0), 2.0);
    if (uShape == 7) {          // bubble: clear centre, bright rim
        alpha = 0.15 + 0.75 * rim; lit = mix(uShallow, vec3(1.0), 0.5 + 0.5 * rim);
    } else if (uShape == 8) {   // sparkle: glows whatever the light
        lit = uColor.rgb * (1.2 + 0.6 * (1.0 - rim));
    }
    float pulse = 0.6 + 0.4 * sin(uTime * 6.0);
    lit += uHighlight * (rim * 0.7 * pulse + 0.05) * vec3(1.0, 0.92, 0.45);
    if (uFog > 0.0) {
        float d = length(uCamPos - vWorld);
        float fog = clamp(1.0 - exp(-d * uFog), 0.0, 0.85);
        vec3 water = mix(uShallow, uDeep, depth * 0.8 + 0.2);
        lit = mix(lit, water, fog);
    }
    frag = vec4(lit, alpha);
})";

// The water behind everything: a vertical gradient with slow shafts of light from above.
const char* kBackVs = R"(#version 330 core
layout(location=0) in vec3 aPos; out vec2 vUv;
void main() { vUv = aPos.xy * 0.5 + 0.5; gl_Position = vec4(aPos.xy, 0.999, 1.0); })";
// The power of 1.4 keeps the deep colour further up: at half height the mix is about 0.38 shallow.
// The shafts are weighted by the square of the height, so they fade out toward the bottom.
const char* kBackFs = "#version 330 core\n" AQ_NOISE_GLSL R"(
in vec2 vUv; uniform vec3 uShallow; uniform vec3 uDeep; uniform float uTime; uniform float uShafts;
out vec4 frag;
void main() {
    vec3 c = mix(uDeep, uShallow, pow(vUv.y, 1.4));
    if (uShafts > 0.0) {
        float x = vUv.x * 6.0 + vUv.y * 1.5;
        float shafts = noise(vec2(x, uTime * 0.15)) * noise(vec2(x * 2.3 + 5.0, uTime * 0.11));
        c += vec3(0.55, 0.8, 0.9) * shafts * 0.35 * vUv.y * vUv.y;
    }
    frag = vec4(c, 1.0);
})";

// A scene drawn at fewer pixels, stretched over the view.
const char* kUpVs = R"(#version 330 core
layout(location=0) in vec3 aPos; out vec2 vUv;
void main() { vUv = aPos.xy * 0.5 + 0.5; gl_Position = vec4(aPos.xy, 0.0, 1.0); })";
// Alpha is forced to 1 because the blended passes leave other values in the target's alpha
// channel, which must not reach the caller's view.
const char* kUpFs = R"(#version 330 core
in vec2 vUv; uniform sampler2D uScene; out vec4 frag;
void main() { frag = vec4(texture(uScene, vUv).rgb, 1.0); })";

// A soft round shadow on a quad lying on the ground.
const char* kBlobVs = R"(#version 330 core
layout(location=0) in vec3 aPos; uniform mat4 uModel; uniform mat4 uViewProj; out vec2 vUv;
void main() { vUv = aPos.xz * 2.0; gl_Position = uViewProj * uModel * vec4(aPos, 1.0); })";
const char* kBlobFs = R"(#version 330 core
in vec2 vUv; uniform float uStrength; out vec4 frag;
void main() { float r = length(vUv); float a = smoothstep(1.0, 0.2, r) * uStrength; frag = vec4(0.0, 0.04, 0.08, a); })";

// ---- [frame] --------------------------------------------------------------------------------

struct Bubble {
    // Kept in world space, so a bubble does not follow whatever released it.
    glm::vec3 pos;
    // Size is a diameter, as it scales the unit-diameter sphere. Phase offsets the sideways wobble
    // so that bubbles do not sway together, and age counts the time since release.
    float size, phase, age;
};

// A vertex is sized, offset, then scaled, rotated and moved with the object, so the offset is in
// the object's own units. With object scale 2, offset (0, 1, 0) and size 0.5, a mesh top at y =
// 0.5 becomes 0.25, then 1.25, and ends 2.5 above the object. A null renderer leaves the object's
// transform alone.
glm::mat4 ModelOf(const Transform& t, const MeshRenderer* r) {
    glm::mat4 m = glm::translate(glm::mat4(1.f), t.position()) * glm::toMat4(t.rotation());
    m = glm::scale(m, t.lossyScale());
    if (r) {
        m = glm::translate(m, r->offset);
        m = glm::scale(m, r->size);
    }
    return m;
}

} // namespace

// Owns every GL name the scene uses, and both creates and deletes them, so a GL context must be
// current when it is built and when it is destroyed.
struct GlScene::Impl {
    std::string error;
    GLuint lit = 0, back = 0, blob = 0, up = 0;
    // The offscreen target of a scene drawn below the view's size.
    GLuint fbo = 0, colorTex = 0, depthRb = 0;
    // The size of the present target, or 0 by 0 when there is none; Target compares against it to
    // reuse the target.
    int fboW = 0, fboH = 0;
    Mesh sphere, box, swimmer, shell, quad, screen;
    Mesh rocks[4], blades[4];
    // Ground meshes by collider, rebuilt when the collider's sample count changes.
    struct Ground {
        Ref<GroundCollider> collider;
        Mesh mesh;
        size_t samples = 0;
    };
    std::vector<Ground> grounds;
    // Ordered from oldest to newest: new ones are appended and removals keep the order, which lets
    // the cap drop the oldest from the front.
    std::vector<Bubble> bubbles;
    // Goes up by one for each emission handled, which gives every emission a fresh random draw
    // even within one frame.
    unsigned emitSeq = 0;
    long lastFrame = -1;

    Impl() {
        lit = Program(kLitVs, kLitFs, error);
        back = Program(kBackVs, kBackFs, error);
        blob = Program(kBlobVs, kBlobFs, error);
        up = Program(kUpVs, kUpFs, error);
        sphere = SphereMesh(14, 20, 0.f, 0);
        box = BoxMesh();
        swimmer = SwimmerMesh();
        shell = ShellMesh();
        for (int i = 0; i < 4; ++i) {
            // The seeds 5, 106, 207 and 308 give four different rocks, each flattened to 70
            // percent of its height.
            rocks[i] = SphereMesh(10, 14, 0.35f, i * 101 + 5, 0.7f);
            blades[i] = BladesMesh(i * 3 + 2);
        }
        // A square of side 1 lying flat at y = 0, used for shadows, so its scale is the shadow's
        // full width.
        quad = Upload({{{-0.5f, 0, -0.5f}, {0, 1, 0}, {}},
                       {{0.5f, 0, -0.5f}, {0, 1, 0}, {}},
                       {{-0.5f, 0, 0.5f}, {0, 1, 0}, {}},
                       {{0.5f, 0, 0.5f}, {0, 1, 0}, {}}},
                      {0, 1, 2, 1, 3, 2});
        // Already in clip coordinates, from -1 to 1, so it covers the viewport without a matrix.
        // The two programs that draw it read the position alone, hence the empty normals.
        screen =
            Upload({{{-1, -1, 0}, {}, {}}, {{1, -1, 0}, {}, {}}, {{-1, 1, 0}, {}, {}}, {{1, 1, 0}, {}, {}}},
                   {0, 1, 2, 1, 3, 2});
    }
    ~Impl() {
        for (Mesh* m : {&sphere, &box, &swimmer, &shell, &quad, &screen}) Free(*m);
        for (int i = 0; i < 4; ++i) {
            Free(rocks[i]);
            Free(blades[i]);
        }
        // A Ground does not free its mesh by itself, so erasing the vector without this loop would
        // leak the buffers.
        for (Ground& g : grounds) Free(g.mesh);
        for (GLuint p : {lit, back, blob, up}) glDeleteProgram(p);
        FreeTarget();
    }

    // Copes with a target that is absent or half built, since each name is checked first. Zeroing
    // names and size makes the next Target call start from nothing.
    void FreeTarget() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colorTex) glDeleteTextures(1, &colorTex);
        if (depthRb) glDeleteRenderbuffers(1, &depthRb);
        fbo = colorTex = depthRb = 0;
        fboW = fboH = 0;
    }

    // An offscreen colour and depth target of w x h; false when the driver refuses one (the
    // scene is then drawn at the view's size).
    bool Target(int w, int h) {
        // The usual path in a steady frame: the same size again reuses the target with no
        // allocation.
        if (fbo && fboW == w && fboH == h) return true;
        FreeTarget();
        glGenTextures(1, &colorTex);
        glBindTexture(GL_TEXTURE_2D, colorTex);
        // The null pointer reserves storage without filling it; the backdrop paints every pixel
        // before the texture is read.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Linear filtering smooths the stretch to the view, and clamping at the edges keeps the
        // opposite border from bleeding in.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        // The scene relies on the depth test, so the target needs a depth buffer of its own. A
        // renderbuffer is enough, as nothing samples it.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        const bool okay = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Releasing a refused target at once means a nonzero fbo stands for a complete one
        // whenever this function has returned.
        if (!okay) {
            FreeTarget();
            return false;
        }
        fboW = w;
        fboH = h;
        return true;
    }

    // Uniform locations by program and name (string literals, so the pointer is the key): a
    // software driver's own lookup parses the name on every call, hundreds of times a frame.
    mutable std::map<std::pair<GLuint, const char*>, GLint> uniforms;
    // The key holds the pointer and not the text, so names must be literals that live as long as
    // the program; a temporary buffer could be reused at the same address and return another
    // uniform's location. A name the shader does not use is stored as -1, which glUniform calls
    // silently ignore.
    GLint U(GLuint p, const char* name) const {
        auto [it, fresh] = uniforms.try_emplace({p, name}, -1);
        if (fresh) it->second = glGetUniformLocation(p, name);
        return it->second;
    }

    const Mesh& MeshFor(const MeshRenderer& r) const {
        switch (r.shape) {
        case MeshShape::Box:
            return box;
        case MeshShape::Sphere:
            return sphere;
        case MeshShape::Rock:
            // Converting to unsigned first keeps the index between 0 and 3 for negative variants
            // too: -1 becomes 4294967295, and its remainder by 4 is 3.
            return rocks[static_cast<unsigned>(r.variant) % 4u];
        case MeshShape::Swimmer:
            return swimmer;
        case MeshShape::Blades:
            return blades[static_cast<unsigned>(r.variant) % 4u];
        case MeshShape::Shell:
            return shell;
        }
        // Reached only for a shape value that none of the cases names.
        return box;
    }

    // The program and its uniforms must be set beforehand. The vertex array stays bound until the
    // next mesh replaces it or the frame ends.
    void Draw(const Mesh& m) const {
        glBindVertexArray(m.vao);
        glDrawElements(m.mode, m.count, GL_UNSIGNED_INT, nullptr);
    }

    // Sets what stays the same for the whole frame. glUniform writes to the current program, so
    // lit must be in use here. The values stay in the program, which is why the later return to
    // lit after the shadows does not set them again.
    void SetLook(const WaterLook& w, const ScenePass& pass, float surfaceY, float floorY, float time,
                 const glm::vec3& cam) {
        glUniform3f(U(lit, "uShallow"), w.shallow.r, w.shallow.g, w.shallow.b);
        glUniform3f(U(lit, "uDeep"), w.deep.r, w.deep.g, w.deep.b);
        glUniform3f(U(lit, "uSandDark"), w.sandDark.r, w.sandDark.g, w.sandDark.b);
        glUniform1f(U(lit, "uFog"), pass.fogDensity);
        glUniform1f(U(lit, "uCaustic"), pass.causticStrength);
        glUniform1f(U(lit, "uClarity"), w.clarity);
        glUniform1i(U(lit, "uCausticLayers"), pass.causticLayers);
        glUniform1f(U(lit, "uSurfaceY"), surfaceY);
        glUniform1f(U(lit, "uFloorY"), floorY);
        glUniform1f(U(lit, "uTime"), time);
        glUniform3f(U(lit, "uCamPos"), cam.x, cam.y, cam.z);
    }

    void DrawLit(const Mesh& m, const glm::mat4& model, int shape, Color c, Color accent, float motion,
                 float phase, float highlight) {
        glUniformMatrix4fv(U(lit, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
        // The inverse transpose keeps normals at right angles to a surface under uneven scaling. A
        // scale of (2, 1, 1) turns the normal (1, 1, 0) into (0.5, 1, 0), where the model matrix
        // itself would give (2, 1, 0). No axis may have scale 0, as the matrix then has no
        // inverse.
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix3fv(U(lit, "uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
        // The fragment shader tests for 3, 4, 6, 7 and 8. Any other number, such as the 0 and 5
        // passed by GlScene::Draw, gets the plain lighting. The values for swimmers and blades
        // come straight from MeshShape, so that enum and the shaders must agree.
        glUniform1i(U(lit, "uShape"), shape);
        glUniform4f(U(lit, "uColor"), c.r, c.g, c.b, c.a);
        glUniform4f(U(lit, "uAccent"), accent.r, accent.g, accent.b, accent.a);
        glUniform1f(U(lit, "uMotion"), motion);
        glUniform1f(U(lit, "uPhase"), phase);
        glUniform1f(U(lit, "uHighlight"), highlight);
        Draw(m);
    }

    // Bubbles rise from where each emit happened (a school's system moves fish by fish within a
    // frame), so a trail shows only where something swims or an air stone stands.
    void AdvanceBubbles(Engine& e, const std::vector<ParticleSystem*>& systems, float surfaceY, int cap) {
        // Several views may be drawn within one frame; the bubbles must move and be released just
        // once for all of them.
        if (e.frameCount() == lastFrame) return;
        lastFrame = e.frameCount();
        const float dt = e.deltaTime();
        for (ParticleSystem* p : systems)
            for (const ParticleSystem::Emission& em : p->TakeEmissions()) {
                // A swimming fish emits many times a second: a bubble for every 40 particles
                // emitted on average, a trail rather than a cloud.
                if (cap <= 0) continue;
                // Adding a random fraction before truncating rounds up in proportion. A count of
                // 10 gives 0.25, so about one emission in four releases a bubble, which averages
                // out to one per 40 particles.
                const float want = static_cast<float>(em.count) / 40.f + Hash1(static_cast<int>(++emitSeq));
                for (int i = 0; i < std::min(static_cast<int>(want), 4); ++i) {
                    // The bubble count grows with each push, so bubbles released by the same
                    // emission still get different seeds.
                    int k = static_cast<int>(bubbles.size() * 31u + static_cast<size_t>(lastFrame) * 7u +
                                             emitSeq);
                    glm::vec3 jitter((Hash1(k) - 0.5f) * 0.3f, (Hash1(k + 1) - 0.5f) * 0.2f,
                                     (Hash1(k + 2) - 0.5f) * 0.3f);
                    bubbles.push_back(
                        {em.position + jitter, 0.05f + 0.08f * Hash1(k + 3), Hash1(k + 4) * 6.f, 0.f});
                }
            }
        for (Bubble& b : bubbles) {
            b.age += dt;
            // Larger bubbles rise faster: about 1.1 units a second at size 0.05 and 1.6 at 0.13.
            b.pos.y += dt * (0.8f + b.size * 6.f);
            b.pos.x += std::sin(b.age * 3.f + b.phase) * dt * 0.25f;
        }
        // A bubble ends at the surface, or after 12 seconds if it has not got there.
        std::erase_if(bubbles, [&](const Bubble& b) { return b.pos.y > surfaceY || b.age > 12.f; });
        // A negative cap is raised to 0 before the cast; as an unsigned number it would become
        // huge and keep every bubble.
        const size_t keep = static_cast<size_t>(std::max(cap, 0));
        if (bubbles.size() > keep)
            bubbles.erase(bubbles.begin(), bubbles.begin() + static_cast<long>(bubbles.size() - keep));
    }

    // Returns the mesh built for this collider, building it on first use or when the number of
    // height samples differs. The reference points into the vector, so it holds only until the
    // next call that adds or erases an entry; Draw uses it at once.
    Mesh& GroundFor(GroundCollider& g, Vector2 fallbackHalf) {
        for (Ground& x : grounds)
            if (x.collider.get() == &g && x.samples == g.heights.size()) return x.mesh;
        // On a miss, this drops the collider's outdated mesh as well as those whose collider
        // reference is empty. Meshes of other live colliders are kept, so several grounds can
        // share the list.
        std::erase_if(grounds, [&](Ground& x) {
            if (x.collider && x.collider.get() != &g) return false;
            Free(x.mesh);
            return true;
        });
        grounds.push_back({&g, GroundMesh(g, fallbackHalf), g.heights.size()});
        return grounds.back().mesh;
    }
};

// Building Impl compiles the shaders and uploads the meshes, so a GL context must be current here.
// Failures do not throw; they are reported by ok.
GlScene::GlScene() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl type to delete it.
GlScene::~GlScene() = default;

// The text is filled only during construction, so the answer does not change afterwards. The
// pointer may be null; on success it receives an empty string.
bool GlScene::ok(std::string* error) const {
    if (error) *error = impl_->error;
    return impl_->error.empty();
}

// Expects the caller's framebuffer and viewport to be set, and reads both. On return no program or
// vertex array is bound, blending is off and depth writes are on. The scissor test is left off,
// and the depth test is on after a full-size frame and off after a stretched one.
void GlScene::Draw(Engine& engine, float aspect) {
    Impl& s = *impl_;
    // Gather what is drawn this frame.
    std::vector<MeshRenderer*> meshes;
    // These raw pointers are collected afresh on every call and must not outlive it, as the
    // engine's objects may be gone by the next frame.
    std::vector<GroundCollider*> grounds;
    std::vector<ParticleSystem*> particles;
    std::vector<FoodDrop*> food;
    std::vector<SparkleBurst*> sparkles;
    WaterLook fallback;
    const WaterLook* look = nullptr;
    Transform* lookAt = nullptr;
    engine.forEachLoadedObject([&](SceneObject& o) {
        // Inactive objects and disabled components are passed over, so hiding something takes
        // effect in the next frame drawn.
        if (!o.activeInHierarchy()) return true;
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* m = dynamic_cast<MeshRenderer*>(c.get()))
                meshes.push_back(m);
            else if (auto* g = dynamic_cast<GroundCollider*>(c.get()))
                grounds.push_back(g);
            else if (auto* p = dynamic_cast<ParticleSystem*>(c.get()))
                particles.push_back(p);
            else if (auto* f = dynamic_cast<FoodDrop*>(c.get()))
                food.push_back(f);
            else if (auto* b = dynamic_cast<SparkleBurst*>(c.get()))
                sparkles.push_back(b);
            else if (auto* w = dynamic_cast<WaterLook*>(c.get()); w && !look) {
                // The first water look found wins and also fixes where the tank stands; later ones
                // are ignored. With none, a default look is used and the tank is at the origin.
                look = w;
                lookAt = &o.transform();
            }
        }
        return true;
    });
    if (!look) look = &fallback;
    const glm::vec3 tankCentre = lookAt ? lookAt->position() : glm::vec3(0.f);
    // The look's object marks the middle of the tank's floor, not of its volume, so the surface is
    // a full tank height above it.
    const float floorY = tankCentre.y, surfaceY = tankCentre.y + look->tankSize.y;
    const float time = static_cast<float>(engine.time());

    Camera* cam = Camera::main();
    // Used when there is no main camera: an eye in front of the tank on the -Z side, looking at a
    // point 4 units above the floor's middle.
    glm::vec3 eye(0.f, 6.f, -16.f);
    glm::quat rot = LookRotation(glm::normalize(tankCentre + glm::vec3(0, 4, 0) - eye), vec3::up);
    float fov = 60.f, zn = 0.3f, zf = 1000.f;
    if (cam) {
        eye = cam->transform().position();
        rot = cam->transform().rotation();
        fov = cam->fieldOfView;
        zn = cam->nearClipPlane;
        zf = cam->farClipPlane;
    }
    // Our axes are left-handed (Y up, +Z forward): a left-handed view and projection keep
    // them, and screen x and y come out as the camera's ScreenPointToRay expects.
    glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1.f), eye) * glm::toMat4(rot));
    // The NO variant maps depth to the range -1 to 1, which OpenGL expects by default.
    glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(fov), aspect, zn, zf);
    glm::mat4 vp = proj * view;

    // The caller's viewport is the view; a lower level draws the scene at fewer pixels into
    // an offscreen target and stretches it over the view.
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint callerFbo = 0;
    // Remembered because Target and the scaled pass bind other framebuffers, and the finished
    // picture has to go back to this one.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &callerFbo);
    const ScenePass pass = PlanScenePass(QualitySettings::Current(), *look, viewport[2], viewport[3]);
    // Target is tried only when the pass is smaller than the view. If it fails, scaled is false
    // and the scene is drawn straight into the caller's viewport.
    const bool scaled =
        (pass.width < viewport[2] || pass.height < viewport[3]) && s.Target(pass.width, pass.height);

    if (!scaled && s.fbo) s.FreeTarget(); // back at full size: the target is not needed
    s.AdvanceBubbles(engine, particles, surfaceY, pass.bubbleCap);

    // The scissor also limits clears and draws, and a rectangle set for the caller's window would
    // cut into the smaller target.
    glDisable(GL_SCISSOR_TEST);
    if (scaled) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
        glViewport(0, 0, pass.width, pass.height);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Blades and fins are single sheets seen from both sides, and the meshes do not promise one
    // winding, so no face may be culled.
    glDisable(GL_CULL_FACE);
    // Colour needs no clearing, as the backdrop covers the whole viewport. The clear obeys the
    // depth mask, which must therefore be on here.
    glClear(GL_DEPTH_BUFFER_BIT);

    // Backdrop.
    glDepthMask(GL_FALSE);
    // The backdrop sits at depth 0.999 and must not write it. With the default planes of 0.3 and
    // 1000 that depth lies about 375 units away, and anything further would be hidden.
    glUseProgram(s.back);
    glUniform3f(s.U(s.back, "uShallow"), look->shallow.r, look->shallow.g, look->shallow.b);
    glUniform3f(s.U(s.back, "uDeep"), look->deep.r, look->deep.g, look->deep.b);
    glUniform1f(s.U(s.back, "uTime"), time);
    glUniform1f(s.U(s.back, "uShafts"), pass.lightShafts ? 1.f : 0.f);
    s.Draw(s.screen);
    glDepthMask(GL_TRUE);

    // Opaque: ground and meshes.
    glDisable(GL_BLEND);
    glUseProgram(s.lit);
    glUniformMatrix4fv(s.U(s.lit, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    s.SetLook(*look, pass, surfaceY, floorY, time, eye);
    const Vector2 tankHalf(look->tankSize.x * 0.5f, look->tankSize.z * 0.5f);
    for (GroundCollider* g : grounds) {
        // The object's scale is left out, because the ground mesh is built at the collider's own
        // size.
        glm::mat4 m = glm::translate(glm::mat4(1.f), g->transform().position()) *
                      glm::toMat4(g->transform().rotation());
        s.DrawLit(s.GroundFor(*g, tankHalf), m, 6, look->sand, look->sand, 0.f, 0.f, 0.f);
    }
    // The tank's stand under the floor, so the view below the sand's front edge is the tank's
    // base rather than open water.
    {
        // The box is 3.2 high and centred 1.6 below the floor, so its top lies exactly at floor
        // level. It stands out 0.4 beyond the tank on each side.
        const glm::vec3 base = tankCentre + glm::vec3(0.f, -1.6f, 0.f);
        glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.f), base),
                                 glm::vec3(look->tankSize.x + 0.8f, 3.2f, look->tankSize.z + 0.8f));
        const Color stand{0.16f, 0.2f, 0.24f, 1.f};
        s.DrawLit(s.box, m, 0, stand, stand, 0.f, 0.f, 0.f);
    }
    for (MeshRenderer* r : meshes) {
        // The renderer's address gives it a phase that holds for as long as it lives, so fish and
        // plants do not move in step. The shift drops low bits that alignment tends to make equal.
        const float phase = Hash1(static_cast<int>(reinterpret_cast<uintptr_t>(r) >> 4)) * 6.28f;
        s.DrawLit(s.MeshFor(*r), ModelOf(r->transform(), r), static_cast<int>(r->shape), r->color, r->accent,
                  r->motion * pass.motionScale, phase, r->highlighted ? 1.f : 0.f);
    }
    // Food pellets: small warm grains that stand out against the blue.
    for (FoodDrop* f : food)
        for (const FoodDrop::Pellet& p : f->pellets) {
            // Pellets that have sunk to within 0.15 of the floor are no longer drawn.
            if (p.position.y < floorY + 0.15f) continue;
            glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.f), p.position), glm::vec3(0.22f));
            const Color grain{1.f, 0.62f, 0.22f, 1.f}, tip{1.f, 0.8f, 0.4f, 1.f};
            s.DrawLit(s.sphere, m, 0, grain, tip, 0.f, 0.f, 0.f);
        }

    // Blended: blob shadows, bubbles, the glass.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended things are still tested against the opaque ones but leave no depth, so a bubble or
    // pane cannot hide what is drawn after it.
    glDepthMask(GL_FALSE);
    glUseProgram(s.blob);
    glUniformMatrix4fv(s.U(s.blob, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    // Shadows take their height from the first ground found, or lie at floor level when there is
    // none.
    GroundCollider* ground = grounds.empty() ? nullptr : grounds.front();
    for (MeshRenderer* r : meshes) {
        if (!r->castShadow || !pass.shadows) continue;
        // The centre of the mesh in the world: the offset is scaled, then rotated, the same order
        // as in ModelOf.
        glm::vec3 p =
            r->transform().position() + r->transform().rotation() * (r->offset * r->transform().lossyScale());
        float gy = floorY;
        if (ground) {
            glm::vec3 local = p - ground->transform().position();
            gy = ground->transform().position().y + ground->heightAt(local.x, local.z);
        }
        const glm::vec3 sc = r->size * r->transform().lossyScale();
        float radius = std::max(sc.x, sc.z) * 0.9f;
        // Clamped so that a mesh partly below the ground counts as touching it and does not get a
        // stronger shadow.
        float height = std::max(p.y - gy, 0.f);
        // A shadow weakens and spreads as its caster rises: 0.55 at the ground, about 0.32 at
        // height 2, where it is also 16 percent wider.
        float strength = 0.55f / (1.f + height * 0.35f);
        // Lifted 0.03 above the ground so that the two surfaces do not fight in the depth test.
        glm::mat4 m = glm::translate(glm::mat4(1.f), glm::vec3(p.x, gy + 0.03f, p.z));
        m = glm::scale(m, glm::vec3(radius * (1.f + height * 0.08f)));
        glUniformMatrix4fv(s.U(s.blob, "uModel"), 1, GL_FALSE, glm::value_ptr(m));
        glUniform1f(s.U(s.blob, "uStrength"), strength);
        s.Draw(s.quad);
    }
    glUseProgram(s.lit);
    for (const Bubble& b : s.bubbles) {
        glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.f), b.pos), glm::vec3(b.size));
        // For shape 7 the shader works out colour and alpha by itself, so the white passed here
        // does not show.
        s.DrawLit(s.sphere, m, 7, Color::white, Color::white, 0.f, 0.f, 0.f);
    }
    // Sparkles of a merge or a level-up: a ring that widens, rises and fades, added to the light.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (SparkleBurst* b : sparkles) {
        // The lower bound on life prevents a division by zero, and the clamp holds a burst past
        // its life at its faded end.
        const float t = std::clamp(b->age / std::max(b->life, 0.01f), 0.f, 1.f);
        // Fast at first, then slowing: halfway through its life the ring has covered 75 percent of
        // its way.
        const float ease = 1.f - (1.f - t) * (1.f - t);
        const glm::vec3 at = b->transform().position();
        const int n = 14;
        for (int i = 0; i < n; ++i) {
            // Fourteen points are spread evenly round the circle, and the whole ring turns by 1.5
            // radians during its life.
            const float a = static_cast<float>(i) / n * 2.f * kPi + t * 1.5f;
            const float lift = ease * 1.4f + 0.3f * std::sin(a * 3.f);
            // The ring widens from 0.3 to 1.3 times the burst's radius. The sine in the lift gives
            // it three crests that rise with it.
            const glm::vec3 p = at + glm::vec3(std::cos(a), 0.f, std::sin(a)) * (b->radius * (0.3f + ease)) +
                                glm::vec3(0.f, lift, 0.f);
            const float size = 0.22f * (1.f - t) + 0.05f;
            Color c = b->color;
            // Under additive blending alpha scales the light that is added, so a sparkle at the
            // end of its life adds nothing.
            c.a = 1.f - t;
            glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.f), p), glm::vec3(size));
            s.DrawLit(s.sphere, m, 8, c, c, 0.f, 0.f, 0.f);
        }
    }
    // The glass needs ordinary blending again; additive panes would only brighten what lies behind
    // them.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The glass: faint panes with brighter edges, so the tank reads as a box of water.
    const glm::vec3 half = look->tankSize * 0.5f;
    // The tank's position is on its floor, so half the height is added to reach the middle of its
    // volume.
    const glm::vec3 centre = tankCentre + glm::vec3(0.f, half.y, 0.f);
    const Color pane{0.75f, 0.92f, 1.f, 0.08f}, edge{0.85f, 0.97f, 1.f, 0.35f};
    const float th = 0.06f;
    // Shape 5 has no case of its own in the shader, so panes are lit like any plain surface.
    auto slab = [&](glm::vec3 c, glm::vec3 size, Color col) {
        glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.f), c), size);
        s.DrawLit(s.box, m, 5, col, col, 0.f, 0.f, 0.f);
    };
    // There are panes at +Z, -X and +X but none at -Z, the side where the default eye stands.
    slab(centre + glm::vec3(0, 0, half.z), {half.x * 2, half.y * 2, th}, pane);
    slab(centre - glm::vec3(half.x, 0, 0), {th, half.y * 2, half.z * 2}, pane);
    slab(centre + glm::vec3(half.x, 0, 0), {th, half.y * 2, half.z * 2}, pane);
    for (int sx : {-1, 1})
        for (int sz : {-1, 1})
            slab(centre + glm::vec3(sx * half.x, 0, sz * half.z), {th * 2, half.y * 2, th * 2}, edge);
    for (int sy : {-1, 1})
        for (int sz : {-1, 1})
            slab(centre + glm::vec3(0, sy * half.y, sz * half.z), {half.x * 2, th * 2, th * 2}, edge);
    for (int sy : {-1, 1})
        for (int sx : {-1, 1})
            slab(centre + glm::vec3(sx * half.x, sy * half.y, 0), {th * 2, th * 2, half.z * 2}, edge);
    // The surface seen from below: a bright sheet.
    slab(centre + glm::vec3(0, half.y, 0), {half.x * 2, 0.01f, half.z * 2}, {0.8f, 0.95f, 1.f, 0.12f});
    // Turned back on for the next frame as well, whose depth clear would otherwise do nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (scaled) {
        // The caller's framebuffer and viewport must be back before the stretch, which fills
        // exactly that viewport.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(callerFbo));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        // The full-screen quad has to cover the view whatever depth values the caller's
        // framebuffer holds.
        glDisable(GL_DEPTH_TEST);
        glUseProgram(s.up);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s.colorTex);
        glUniform1i(s.U(s.up, "uScene"), 0);
        s.Draw(s.screen);
        // Unbound so that the texture is not left attached for sampling when it becomes the render
        // target again.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace aq
