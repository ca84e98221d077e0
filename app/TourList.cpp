/*
 * Turns the shot list's JSON into TourShot values and refuses it at the first thing wrong, with an
 * error that names the place. A shot is checked field by field into a local TourShot and appended
 * once it is complete; absent optional fields keep the defaults of the struct. Input scripts are
 * parsed here as a trial, so that a bad one is found before a picture is taken.
 */
#include <cctype>
#include <set>

#include "app/Script.h"
#include "app/Tour.h"
#include "platform/DataFile.h"

namespace app {

namespace {

using nlohmann::json;

// Fills out one component at a time, so after a false result it may be partly overwritten.
bool readVec3(const json& j, glm::vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!engine::jsonToFloat(j[size_t(i)], out[i])) return false;
    }
    return true;
}

}  // namespace

// Appends to shots without clearing it. After a false result the shots before the bad one are
// still in there, so the list is usable only when this returns true.
bool parseTour(const json& doc, const std::string& label, std::vector<TourShot>& shots, std::string& error) {
    // The order matters: doc is const, and reading a missing key of a const object with [] is
    // undefined, so contains comes first. The same goes for the fields below.
    if (!doc.is_object() || !doc.contains("shots") || !doc["shots"].is_array()) {
        error = label + ": expected {\"shots\": [...]}";
        return false;
    }
    // Unknown keys are refused here and in the shots, so a misspelt field is reported instead of
    // quietly leaving its default in force.
    for (auto& [key, value] : doc.items())
        if (key != "shots") {
            error = label + ": unknown key \"" + key + "\"";
            return false;
        }
    static const std::set<std::string> kKeys = {"name",   "scene", "settings", "network", "popups", "steps",
                                                "camera", "hide",  "frames",   "measure", "sizes"};
    std::set<std::string> names;
    for (size_t i = 0; i < doc["shots"].size(); ++i) {
        const json& s = doc["shots"][i];
        std::string at = label + ": shots[" + std::to_string(i) + "]";
        // Holds at by reference, so messages raised after the name is known carry it too, as in
        // "shots[2] (menu): ...". It returns false so that a check can report and leave in one
        // statement.
        auto fail = [&](const std::string& why) {
            error = at + ": " + why;
            return false;
        };
        if (!s.is_object()) return fail("expected an object");
        for (auto& [key, value] : s.items())
            if (!kKeys.count(key)) return fail("unknown field \"" + key + "\"");
        TourShot shot;
        if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
            return fail("\"name\" must be a text");
        shot.name = s["name"];
        // The cast is needed because isalnum is undefined for negative values, which the bytes of
        // accented letters can be where char is signed.
        for (char c : shot.name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
                return fail(
                    "\"name\" may hold letters, digits, '-' and '_' only (it names the picture files)");
        // Two shots with one name and size would write the same picture file, the later over the
        // earlier.
        if (!names.insert(shot.name).second) return fail("a second shot named \"" + shot.name + "\"");
        at += " (" + shot.name + ")";
        if (!s.contains("scene") || !s["scene"].is_string())
            return fail("\"scene\" must be the name of a scene");
        shot.scene = s["scene"];
        if (s.contains("settings")) {
            if (!s["settings"].is_object()) return fail("\"settings\" must map keys to whole numbers");
            for (auto& [key, value] : s["settings"].items()) {
                int32_t v = 0;
                if (!engine::jsonToInt32(value, v))
                    return fail("settings." + key + ": expected a 32-bit whole number");
                shot.settings.emplace_back(key, v);
            }
        }
        if (s.contains("network")) {
            if (!s["network"].is_string() ||
                (s["network"] != "none" && s["network"] != "mobile" && s["network"] != "wifi"))
                return fail("\"network\" is none, mobile or wifi");
            shot.network = s["network"];
        }
        if (s.contains("popups")) {
            // A value that isn't a text compares unequal to both words, so it is refused without a
            // check of its type.
            if (s["popups"] != "dismiss" && s["popups"] != "show")
                return fail("\"popups\" is dismiss or show");
            shot.showPopups = s["popups"] == "show";
        }
        if (s.contains("steps")) {
            if (!s["steps"].is_array()) return fail("\"steps\" must be an array of script steps");
            shot.steps = s["steps"];
            std::string scriptError;
            // The parsed script is dropped and the JSON kept, for runTour parses it again when the
            // shot is played. The label at is passed in, so the script's own error already names
            // the shot.
            if (!Script::parse(json{{"steps", shot.steps}}, at, scriptError)) {
                error = scriptError;
                return false;
            }
        }
        if (s.contains("camera")) {
            const json& c = s["camera"];
            TourShot::Camera cam;
            // Exactly two keys are allowed, so the two forms can't be mixed and at most one of
            // these flags is true.
            bool fixed = c.is_object() && c.size() == 2 && c.contains("position") && c.contains("lookAt") &&
                         readVec3(c["position"], cam.position) && readVec3(c["lookAt"], cam.lookAt);
            bool follow = c.is_object() && c.size() == 2 && c.contains("follow") && c["follow"].is_string() &&
                          c.contains("offset") && readVec3(c["offset"], cam.position);
            if (!fixed && !follow)
                return fail(
                    "\"camera\" is {\"position\": [x, y, z], \"lookAt\": [x, y, z]} or {\"follow\": path, "
                    "\"offset\": [x, y, z]}");
            if (follow) {
                cam.follow = c["follow"];
                // With follow, position is an offset from the object. Putting lookAt at zero makes
                // the distance below that from camera to object, so an offset of (0, 0, 0) is
                // refused.
                cam.lookAt = glm::vec3(0);
            }
            // A camera needs a direction to look in, and two points closer than 0.001 give none.
            if (glm::length(cam.lookAt - cam.position) < 1e-3f)
                return fail("camera: the camera looks at its own position");
            shot.camera = cam;
        }
        if (s.contains("hide")) {
            if (!s["hide"].is_array()) return fail("\"hide\" must be an array of object paths");
            for (auto& h : s["hide"]) {
                if (!h.is_string()) return fail("\"hide\" must be an array of object paths");
                shot.hide.push_back(h);
            }
        }
        if (s.contains("frames")) {
            int32_t n = 0;
            // At least one frame, because the picture is read from what the last frame drew.
            if (!engine::jsonToInt32(s["frames"], n) || n < 1 || n > 600)
                return fail("\"frames\" is a whole number from 1 to 600");
            shot.frames = n;
        }
        if (s.contains("measure")) {
            int32_t n = 0;
            if (!engine::jsonToInt32(s["measure"], n) || n < 0 || n > 100000)
                return fail("\"measure\" is a whole number from 0 to 100000");
            shot.measure = n;
        }
        if (s.contains("sizes")) {
            if (!s["sizes"].is_array() || s["sizes"].empty())
                return fail("\"sizes\" is a list of [width, height]");
            // The default 1280x720 has to go first, or it would stay at the front and be drawn and
            // measured along with the listed sizes.
            shot.sizes.clear();
            for (auto& z : s["sizes"]) {
                int32_t w = 0, h = 0;
                // The upper limit bounds the read-back buffer: 4096x4096 at three bytes a pixel is
                // about 50 MB.
                if (!z.is_array() || z.size() != 2 || !engine::jsonToInt32(z[0], w) ||
                    !engine::jsonToInt32(z[1], h) || w < 320 || h < 240 || w > 4096 || h > 4096)
                    return fail("\"sizes\" entries are [width, height] from 320x240 to 4096x4096");
                shot.sizes.emplace_back(w, h);
            }
        }
        shots.push_back(std::move(shot));
    }
    return true;
}

}  // namespace app
