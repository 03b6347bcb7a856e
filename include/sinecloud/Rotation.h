// The rotation of a sample triple (q1, q2, q3) by the frame's two angles,
// written once for every form that projects the cloud: the core's extended
// projection, its kernels' vectors of doubles and the posters' doubles. The
// arithmetic A gives the Value type, Mul, MulAdd (a b + c) and NegMulAdd
// (c - a b), each rounded as that form rounds them.
#pragma once

namespace sinecloud {

template <class A>
struct RotatedSample {
    typename A::Value x, y, u;
};

template <class A>
constexpr RotatedSample<A> RotateSample(typename A::Value q1, typename A::Value q2, typename A::Value q3,
                                        typename A::Value s1, typename A::Value c1, typename A::Value s2,
                                        typename A::Value c2)
{
    using V = typename A::Value;
    const V t = A::MulAdd(s1, q1, A::Mul(c1, q2));
    const V y = A::NegMulAdd(s1, q2, A::Mul(c1, q1));
    const V x = A::MulAdd(c2, t, A::Mul(s2, q3));
    const V u = A::NegMulAdd(s2, t, A::Mul(c2, q3));
    return {x, y, u};
}

// Plain arithmetic on T, every operation rounded on its own (the build
// never contracts a multiply and an add).
template <class T>
struct ScalarArithmetic {
    using Value = T;
    static constexpr T Mul(T a, T b) { return a * b; }
    static constexpr T MulAdd(T a, T b, T c) { return a * b + c; }
    static constexpr T NegMulAdd(T a, T b, T c) { return c - a * b; }
};

}  // namespace sinecloud
