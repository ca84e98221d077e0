/*
 * Builds curves from keys or scene data and evaluates them by cubic Hermite interpolation.
 * Evaluation relies on keys in time order: building from keys sorts them when needed, while
 * reading scene data refuses them.
 */
#include "platform/Curve.h"

#include "platform/DataFile.h"

#include <algorithm>

#include "platform/Log.h"

namespace engine {

Curve Curve::fromKeys(std::vector<CurveKey> keys, const std::string& label) {
    auto byTime = [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; };
    if (!std::is_sorted(keys.begin(), keys.end(), byTime)) {
        Log::warning(label + ": curve keys are not sorted by time; sorting them");
        // Stable, so keys sharing a time keep their given order.
        std::stable_sort(keys.begin(), keys.end(), byTime);
    }
    Curve c;
    c.keys_ = std::move(keys);
    return c;
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    // With both tangents equal to the slope between the keys, the cubic becomes a straight line.
    // Equal times would divide by zero, so they get slope 0.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    Curve c;
    c.keys_ = {{t0, v0, slope, slope}, {t1, v1, slope, slope}};
    return c;
}

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // For t strictly between the end times, this finds the first key later than t, so the key
    // before it exists too. Where two keys share a time, the later one starts the next segment,
    // which makes a step.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float x, const CurveKey& k) { return x < k.time; });
    const CurveKey& b = *it;
    const CurveKey& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are per unit of time, so dt scales them to the segment. From (0, 0) to (2, 10) with
    // flat tangents, t = 1 gives s = 0.5, both value weights 0.5, and the result 5.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void FieldCodec<Curve>::read(Curve& c, const Json& j, FieldContext&) {
    if (!j.is_array()) throw FieldError("expected an array of curve keys, got " + jsonTypeName(j));
    std::vector<CurveKey> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& k = j[i];
        CurveKey key;
        auto num = [&](const Json& v, const char* what) {
            float f = 0;
            if (!v.is_number())
                throw FieldError("[" + std::to_string(i) + "]." + what + ": expected a number");
            if (!jsonToFloat(v, f))
                throw FieldError("[" + std::to_string(i) + "]." + what + ": out of range");
            return f;
        };
        if (k.is_array()) {
            if (k.size() != 2 && k.size() != 4)
                throw FieldError("[" + std::to_string(i) +
                                 "]: expected [time, value] or [time, value, in, out]");
            key.time = num(k[0], "time");
            key.value = num(k[1], "value");
            if (k.size() == 4) {
                key.inTangent = num(k[2], "inTangent");
                key.outTangent = num(k[3], "outTangent");
            }
        } else if (k.is_object()) {
            if (!k.contains("time") || !k.contains("value"))
                throw FieldError("[" + std::to_string(i) + "]: a key needs \"time\" and \"value\"");
            key.time = num(k["time"], "time");
            key.value = num(k["value"], "value");
            if (k.contains("inTangent")) key.inTangent = num(k["inTangent"], "inTangent");
            if (k.contains("outTangent")) key.outTangent = num(k["outTangent"], "outTangent");
        } else {
            throw FieldError("[" + std::to_string(i) + "]: expected a curve key");
        }
        // Equal times pass; only a step backwards is refused.
        if (!keys.empty() && key.time < keys.back().time)
            throw FieldError("[" + std::to_string(i) + "]: curve keys are not sorted by time (" +
                             std::to_string(key.time) + " comes after " + std::to_string(keys.back().time) +
                             ")");
        keys.push_back(key);
    }
    // Assigned only after all keys were read, so an error leaves the curve as it was.
    c.keys_ = std::move(keys);
}

Json FieldCodec<Curve>::write(const Curve& c) {
    Json a = Json::array();
    for (auto& k : c.keys()) a.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return a;
}

}  // namespace engine
