#pragma once
// Authored curves: key frames (time, value, in and out tangents) evaluated with cubic Hermite
// segments; before the first key and after the last the end values hold.
//
// In a scene file: [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1}, ...] or the short
// form [[time, value], [time, value, inTangent, outTangent], ...]. Keys must be sorted by time;
// unsorted keys are an error naming the file, object, component and field.

#include <string>
#include <vector>

#include "platform/FieldCodecs.h"

namespace engine {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    bool operator==(const CurveKey&) const = default;
};

class Curve {
public:
    Curve() = default;
    // Keys out of order are sorted, with a warning naming `label`.
    static Curve fromKeys(std::vector<CurveKey> keys, const std::string& label);
    // A straight line from (t0, v0) to (t1, v1).
    static Curve linear(float t0, float v0, float t1, float v1);

    float evaluate(float time) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

private:
    friend struct FieldCodec<Curve>;
    std::vector<CurveKey> keys_;
};

template <>
struct FieldCodec<Curve> {
    static std::string typeName() { return "curve"; }
    static void read(Curve& c, const Json& j, FieldContext& ctx);
    static Json write(const Curve& c);
};

}  // namespace engine
